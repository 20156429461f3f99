#pragma once

#include "glossary/glossaryfile.h"

class QIODevice;

namespace Glossary {

/// Reads TBX files one concept entry at a time, so a termbase of any size is streamed: TBX
/// 2008 (martif, termEntry, langSet, tig or ntig) and TBX 2019 (tbx, conceptEntry, langSec,
/// termSec). Of each entry, the terms in the source language become entries for the first
/// term in the target language; entries without both languages are passed over.
///
/// A document type declaration that declares anything (an internal subset), and any entity,
/// is refused; a bare reference to an outside DTD, which most TBX files carry, is never
/// fetched and does no harm.
class TbxReader {
public:
    /// @p fromCode and @p toCode pick the languages ("en", "de-CH", "eng"); a region or
    /// script is matched exactly when the file has it, else the language alone. An empty
    /// @p fromCode takes the file's own source language.
    static GlossaryFile::Result read(QIODevice *device, const QString &name,
                                     const QString &fromCode, const QString &toCode);

    /// Whether a file's language tag @p tag is @p code: 0 no, 1 the same language, 2 the same
    /// tag.
    static int languageMatch(const QString &tag, const QString &code);
};

} // namespace Glossary
