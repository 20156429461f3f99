#pragma once

#include <QString>

#include <chrono>

namespace Formats {

/// Converts office documents that are read through another format (.doc, .odt to .docx;
/// .xls, .ods to .xlsx) with LibreOffice in headless mode.
///
/// Each conversion runs the program directly (no shell) with a private, throw-away user
/// profile, so it neither disturbs nor waits for a LibreOffice the user has open, and it is
/// stopped when it takes longer than the time-out.
class OfficeConverter {
public:
    /// LibreOffice's program ("soffice") when it is installed, else an empty string.
    static QString findProgram();

    OfficeConverter(QString program, std::chrono::milliseconds timeout);

    struct Result {
        QString convertedFile; ///< the converted copy, inside the output folder
        QString error;         ///< why it failed, in words for the user; empty on success
    };

    /// Converts the file into targetFormat ("docx" or "xlsx") inside outputFolder.
    Result convert(const QString &path, const QString &targetFormat,
                   const QString &outputFolder) const;

private:
    QString m_program;
    std::chrono::milliseconds m_timeout;
};

} // namespace Formats
