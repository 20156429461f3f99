#pragma once

#include "glossary/termlist.h"

class QIODevice;

namespace Glossary {

/// Writes a glossary as TBX-Basic (the 2008 martif form most tools read): one termEntry per
/// entry with a langSet for each language; a term kept as it is has the same term in both.
/// An entry that ignores case says so in a termNote of type "x-mirelund-case".
class TbxWriter {
public:
    static void write(QIODevice *device, const TermList &terms, const QString &fromCode,
                      const QString &toCode);
};

} // namespace Glossary
