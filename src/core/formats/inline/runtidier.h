#pragma once

#include "formats/inline/segment.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Formats::Inline {

/// Turns the runs of a paragraph (stretches of text, each in its own formatting) into a
/// segment with as few codes as its formatting needs.
///
/// A reader gives each run's text with its exact properties (what is written back) and a key:
/// the properties that make a visible difference, with what does not (spelling marks,
/// revision ids, language) left out, so that runs differing only there are one stretch.
/// Empty runs make nothing; adjacent runs with the same key are one stretch. The key that
/// covers most of the paragraph's text is its base: its text carries no code and the segment's
/// base() holds its properties. Every other stretch is a Formatting pair; a standalone code
/// between two runs of one stretch stays inside it. An element (a hyperlink) is an Element
/// pair whose text has a base of its own, kept in the pair's Code::inner.
class RunTidier {
public:
    RunTidier();
    ~RunTidier();

    /// Adds a run's text. Characters of the markers' range become the standalone codes
    /// @p keep makes (see SegmentBuilder::addText).
    void addText(QStringView text, const QString &key, const QString &properties,
                 const std::function<Code(QStringView character)> &keep = {});
    /// Adds a standalone code (Object, Tab or Break).
    void addStandalone(Code code);
    /// Opens an Element pair; what follows up to closeElement() is inside it.
    void openElement(Code code);
    void closeElement();

    /// The segment; nullopt when its codes would not fit in one segment (MaxCodeId).
    std::optional<Segment> take();

private:
    struct Scope;
    std::unique_ptr<Scope> m_root;
    QList<Scope *> m_open;
};

} // namespace Formats::Inline
