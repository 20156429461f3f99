// Text files translated in place: subtitles, catalogues, XLIFF, HTML and Markdown. The first
// byte picks the kind, the rest is the file. Whatever the bytes, reading must not crash; a file
// read must write back as it was when every piece keeps its own text (where a piece's own text
// keeps its bytes), and what it writes with translations must read again.

#include "formats/common/inplacefile.h"
#include "formats/gettext/pocatalogue.h"
#include "formats/markup/htmlpage.h"
#include "formats/markup/markdowntext.h"
#include "formats/subtitles/subtitlefile.h"
#include "formats/xliff/xlifffile.h"
#include "fuzzsupport.h"

#include <memory>

namespace {

enum class Kind { SubRip, WebVtt, Catalogue, Xliff, Html, Markdown };

std::unique_ptr<Formats::InPlaceFile> readAs(Kind kind, const QByteArray &bytes) {
    using Formats::Subtitles::SubtitleFile;
    QString reason;
    switch (kind) {
    case Kind::SubRip:
        return SubtitleFile::read(bytes, SubtitleFile::Format::SubRip, 1252, &reason);
    case Kind::WebVtt:
        return SubtitleFile::read(bytes, SubtitleFile::Format::WebVtt, 0, &reason);
    case Kind::Catalogue:
        return Formats::Gettext::PoCatalogue::read(bytes, false, &reason);
    case Kind::Xliff:
        return Formats::XliffFile::read(bytes, false, &reason);
    case Kind::Html:
        return Formats::Markup::HtmlPage::read(bytes, &reason);
    case Kind::Markdown:
        return Formats::Markup::MarkdownText::read(bytes, &reason);
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto kind = Kind(data[0] % 6);
    const QByteArray bytes = Fuzz::bytesOf(data + 1, size - 1).toByteArray();
    const std::unique_ptr<Formats::InPlaceFile> file = readAs(kind, bytes);
    if (!file)
        return 0;
    QString reason;
    const QStringList &segments = file->segments();
    // Their own text keeps the bytes of subtitles, pages and Markdown.
    if (kind != Kind::Catalogue && kind != Kind::Xliff) {
        const std::optional<QByteArray> same = file->write(segments, {}, &reason);
        Fuzz::check(same && *same == bytes, "unchanged pieces keep the file's bytes");
    }
    QStringList translations;
    for (const QString &segment : segments)
        translations.append(QStringLiteral("[") + segment + QStringLiteral("]"));
    const std::optional<QByteArray> written =
        file->write(translations, QStringLiteral("de"), &reason);
    Fuzz::check(written.has_value(), "a file read can be written");
    // A translated catalogue, XLIFF file or subtitle file keeps its structure.
    if (kind == Kind::Catalogue || kind == Kind::Xliff || kind == Kind::SubRip ||
        kind == Kind::WebVtt)
        Fuzz::check(readAs(kind, *written) != nullptr, "what is written reads again");
    return 0;
}
