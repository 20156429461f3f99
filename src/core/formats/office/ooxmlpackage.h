#pragma once

#include "formats/office/ziparchive.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

class QIODevice;
class QXmlStreamReader;

namespace Formats {

/// An Office Open XML package (.docx, .xlsx): a zip archive whose parts are linked by
/// relationships. Knows the two namespace families (transitional and strict) by the
/// relationship type's last segment.
class OoxmlPackage {
public:
    struct Relationship {
        QString id;
        QString type;   ///< last segment of the type, such as "officeDocument" or "styles"
        QString target; ///< the part name the target resolves to, without a leading "/"
    };

    /// Opens the package. Files that are not zip archives are told apart: an encrypted
    /// (password-protected) Office document is a compound file, not a zip; an encrypted
    /// OpenDocument file is a zip whose manifest says so. Both are refused as such.
    bool open(const QString &path, ZipArchive::Limits limits = {});
    /// Whether the last open() failed on a password.
    bool isPasswordProtected() const { return m_passwordProtected; }

    bool hasPart(const QString &name) const { return m_archive.contains(name); }
    /// The relationships of a part (read from its .rels part); empty when it has none.
    QList<Relationship> relationships(const QString &part);
    /// The first related part of the given type, or an empty string.
    QString relatedPart(const QString &part, QStringView type);
    /// The main part (the document or the workbook).
    QString mainPart() { return relatedPart(QString(), u"officeDocument"); }

    std::unique_ptr<QIODevice> openPart(const QString &name) { return m_archive.openPart(name); }
    /// See ZipArchive::inflatePart.
    bool inflatePart(const QString &name, QByteArray *bytes) {
        return m_archive.inflatePart(name, bytes);
    }

    /// Why the last operation failed, in words for the user.
    QString errorString() const { return m_error.isEmpty() ? m_archive.errorString() : m_error; }
    void setError(const QString &message) { m_error = message; }

    /// Positions the reader on the root element, refusing document type declarations (no
    /// Office part has one; they only serve entity tricks). Returns false on any error.
    static bool enterRoot(QXmlStreamReader &xml);
    /// The message for a failed XML read: the archive's own error when a limit was hit.
    QString xmlError(const QXmlStreamReader &xml, const QString &part) const;

    /// Resolves a relationship target against the part it belongs to.
    static QString resolveTarget(const QString &sourcePart, const QString &target);

private:
    ZipArchive m_archive;
    QString m_error;
    bool m_passwordProtected = false;
};

/// An "on/off" property's value attribute: absent or empty means on.
bool isOnValue(QStringView value);

/// Word's main namespace, in its transitional or strict spelling.
inline bool isWordNamespace(QStringView uri) {
    return uri == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

} // namespace Formats
