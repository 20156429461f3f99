/*
 * Opens an Office Open XML or OpenDocument zip package, and reads how its parts link to one
 * another through relationships. Before the zip is opened, the first bytes of the file are
 * checked, so that password-protected and older binary files get a message of their own. Each
 * open() call resets the error and the password flag, and it must succeed before the part and
 * relationship methods can read from the archive. The format readers that parse parts use
 * enterRoot and xmlError: the first refuses a DTD, and the second turns a reader failure into
 * words, preferring the archive's own error.
 */
#include "formats/office/ooxmlpackage.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

constexpr QByteArrayView compoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

QString passwordMessage() {
    return u"it is protected by a password; remove the password in the office program that "
           u"made it and try again"_s;
}

} // namespace

bool OoxmlPackage::open(const QString &path, ZipArchive::Limits limits) {
    m_error.clear();
    m_passwordProtected = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    // Only the first eight bytes are compared; a shorter file gives a shorter array, which cannot
    // match.
    const QByteArray head = file.read(8);
    if (head == compoundFileSignature) {
        // Office encrypts a package by wrapping it in a compound file with these streams;
        // any other compound file is an older binary format under a new name.
        const QByteArray all = file.read(8 << 20);
        // The stream name is spelled in UTF-16LE, the way compound file directories store names;
        // the explicit length of 32 keeps the embedded zero bytes, which a plain C string would
        // stop at.
        const QByteArray encrypted =
            QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        m_passwordProtected = all.contains(encrypted);
        m_error = m_passwordProtected
                      ? passwordMessage()
                      : u"it is in an older binary format under a new name; save it again in "
                        u"the office program that made it"_s;
        return false;
    }
    // The file is closed before the archive opens the same path itself.
    file.close();
    if (!m_archive.open(path, limits))
        return false;
    // OpenDocument encrypts each part in the zip and says so in its manifest.
    const QString manifest = u"META-INF/manifest.xml"_s;
    QByteArray bytes;
    // This is a plain text search for the element, with or without a namespace prefix; a manifest
    // that fails to inflate counts as unencrypted.
    if (m_archive.contains(manifest) && m_archive.inflatePart(manifest, &bytes) &&
        (bytes.contains(":encryption-data") || bytes.contains("<encryption-data"))) {
        m_passwordProtected = true;
        m_error = passwordMessage();
        return false;
    }
    return true;
}

// For example, source "word/document.xml" with target "../media/a.png" gives
// "word/../media/a.png", then the segments word, .., media, a.png, and so "media/a.png". A ".." at
// the top is dropped, and doubled slashes are skipped.
QString OoxmlPackage::resolveTarget(const QString &sourcePart, const QString &target) {
    QString path;
    if (target.startsWith(u'/')) {
        path = target.sliced(1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != u".") {
            segments.append(segment);
        }
    }
    return segments.join(u'/');
}

QList<OoxmlPackage::Relationship> OoxmlPackage::relationships(const QString &part) {
    // "word/document.xml" gives "word/_rels/document.xml.rels", and the empty name (the package
    // itself) gives "_rels/.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString relsPart =
        slash < 0 ? QString(u"_rels/"_s + part + u".rels"_s)
                  : QString(part.left(slash) + u"/_rels/"_s + part.sliced(slash + 1) + u".rels"_s);
    QList<Relationship> result;
    if (!m_archive.contains(relsPart))
        return result;
    std::unique_ptr<QIODevice> device = m_archive.openPart(relsPart);
    if (!device)
        return result;
    QXmlStreamReader xml(device.get());
    if (!enterRoot(xml))
        return result;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"Relationship") {
            const QXmlStreamAttributes attributes = xml.attributes();
            // External targets are not parts of the package and are left out.
            if (attributes.value("TargetMode"_L1) != u"External") {
                const QStringView type = attributes.value("Type"_L1);
                // When Type has no slash, lastIndexOf gives -1 and the whole type is kept.
                result.append({attributes.value("Id"_L1).toString(),
                               type.sliced(type.lastIndexOf(u'/') + 1).toString(),
                               resolveTarget(part, attributes.value("Target"_L1).toString())});
            }
        }
        // Skipping every child, matched or not, keeps readNextStartElement walking the root's
        // direct children.
        xml.skipCurrentElement();
    }
    return result;
}

QString OoxmlPackage::relatedPart(const QString &part, QStringView type) {
    for (const Relationship &relationship : relationships(part)) {
        if (relationship.type == type)
            return relationship.target;
    }
    return {};
}

bool OoxmlPackage::enterRoot(QXmlStreamReader &xml) {
    // The XML declaration, comments and processing instructions before the root are passed over;
    // the reader stops on the first start element.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::DTD:
            xml.raiseError(u"a document type declaration is not allowed here"_s);
            return false;
        default:
            break;
        }
    }
    return false;
}

QString OoxmlPackage::xmlError(const QXmlStreamReader &xml, const QString &part) const {
    if (xml.error() == QXmlStreamReader::NotWellFormedError ||
        xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ||
        xml.error() == QXmlStreamReader::CustomError) {
        // A limit hit or a failure while inflating shows up here as a malformed or truncated
        // stream, so the archive's message explains it better.
        if (m_archive.limitExceeded() || !m_archive.errorString().isEmpty())
            return m_archive.errorString();
        return u"it is damaged (%1, line %2: %3)"_s.arg(part)
            .arg(xml.lineNumber())
            .arg(xml.errorString());
    }
    return u"it is damaged (%1: %2)"_s.arg(part, xml.errorString());
}

// "0", "false", "off" and any other value count as off.
bool isOnValue(QStringView value) {
    return value.isEmpty() || value == u"1" || value == u"true" || value == u"on";
}

} // namespace Formats
