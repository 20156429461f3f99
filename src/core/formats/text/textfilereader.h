#pragma once

#include "formats/readresult.h"

#include <QByteArray>

namespace Platform {
class LegacyCodec;
}

namespace Formats {

/// Reads plain text files and interface language files into lines.
class TextFileReader {
public:
    /// A plain text file of any extension: by its byte-order mark, else UTF-8, and when that is
    /// not valid UTF-8 in the legacy code page. Without preserveEmptyLines blank lines are
    /// left out; other lines keep their spaces.
    static ReadResult readPlainText(const QString &path, bool preserveEmptyLines,
                                    const Platform::LegacyCodec &legacy);

    /// An interface language file: UTF-8 (or the encoding of its byte-order mark); every
    /// trimmed line that ends with "}" gives the text between its first and last character,
    /// so only untranslated entries "{key}" come out. Text that is not valid UTF-8 fails.
    static ReadResult readLanguageFile(const QString &path);

    /// The lines of plain text, as readPlainText() makes them from a file's bytes.
    static QStringList plainTextLines(QByteArrayView bytes, bool preserveEmptyLines,
                                      const Platform::LegacyCodec &legacy);

    /// Reads the whole file; on failure returns false and sets *errorMessage.
    static bool readWholeFile(const QString &path, QByteArray *bytes, QString *errorMessage);
};

} // namespace Formats
