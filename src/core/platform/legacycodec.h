#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Platform {

/// Reads and writes text in a Windows "ANSI" code page (1252, 1251, 932, ...): the encoding of
/// older text files, and the "ANSI" choice when saving.
///
/// Tests and callers pick a code page explicitly; system() is the user's.
class LegacyCodec {
public:
    explicit LegacyCodec(int codePage);

    /// The codec of the user's legacy code page.
    static const LegacyCodec &system();

    int codePage() const { return m_codePage; }
    /// The encoding's name as the converters know it, such as "windows-1252".
    QByteArray name() const;

    /// Every byte sequence decodes; nothing is reported.
    QString decode(QByteArrayView bytes) const;
    /// Characters the code page cannot represent become "?", as Windows' default
    /// conversion does.
    QByteArray encode(QStringView text) const;

    /// The characters of @p text that the code page cannot hold (encode() makes them "?", or a
    /// converter a look-alike), each once, in the order they first appear (a pair of
    /// surrogates stays together); empty when nothing is lost. *count receives how many
    /// characters would be lost in all.
    QString unrepresentable(QStringView text, qsizetype *count = nullptr) const;

private:
    int m_codePage;
};

} // namespace Platform
