#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// Writes zip archives for tests and benchmarks.
class ZipMaker {
public:
    void add(const QString &name, const QByteArray &data, bool compress = true);
    /// Writes the archive; false on failure.
    bool write(const QString &path) const;

private:
    QList<QPair<QString, QByteArray>> m_entries;
    QList<bool> m_compress;
};

/// Rewrites the uncompressed size an archive declares for one entry, in its local header and
/// in the central directory alike: an archive that lies about its contents.
bool setDeclaredSize(const QString &path, const QString &entry, quint32 size);

/// A minimal Word package: bodyXml is the content of <w:body> (prefix w: bound), stylesXml the
/// content of <w:styles> (empty: no styles part).
bool makeDocx(const QString &path, const QString &bodyXml, const QString &stylesXml = {});

/// A minimal Excel package.
struct XlsxContent {
    struct Sheet {
        QString name;
        QByteArray sheetData; ///< the content of <sheetData>
    };
    QList<Sheet> sheets;
    QStringList sharedStrings;                ///< plain <si><t> entries
    QByteArray sharedStringsXml;              ///< or the whole <si> list, when set
    QList<QPair<int, QString>> numberFormats; ///< custom format id and code
    QList<int> cellFormats;                   ///< number format id of each cell style index
    bool date1904 = false;
    bool utf16 = false; ///< sheets written in UTF-16 (little-endian, with its mark)
};
bool makeXlsx(const QString &path, const XlsxContent &content);

/// A workbook from one byte of flags and then its parts, separated by "\n--PART--\n": the
/// first sheet's XML, the shared strings, the styles, the workbook and the workbook's
/// relationships. Missing or empty parts are made up (a workbook with the one sheet,
/// relationships to the parts given); empty shared strings and styles are left out. Flag 0x80
/// writes the sheet in UTF-16 (little-endian, with its mark); parts are stored uncompressed
/// unless flag 0x01 asks for deflate. The fuzz target of the workbook reader and its
/// regression cases use this.
bool makeXlsxFromParts(const QString &path, QByteArrayView input);

/// The first bytes of an encrypted Office document: a compound file holding the streams
/// "EncryptionInfo" and "EncryptedPackage" instead of a zip package.
QByteArray encryptedOfficeFileBytes();

/// An OpenDocument text protected by a password: a zip whose manifest says how content.xml is
/// encrypted, and whose content.xml is no XML.
QByteArray encryptedOpenDocumentBytes();
