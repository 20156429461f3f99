#pragma once

#include <QString>
#include <QStringView>

namespace Formats::Inline {

/// Whether a translation's codes fit its source's, as every engine's answer is checked before
/// it is stored.
///
/// A translation is valid when it holds the source's codes, each once (a pair opened and
/// closed once), properly nested, and none the source does not have; the codes may move and
/// nest otherwise than in the source. One slip is repaired: pairs left open at the end are
/// closed there. Anything else makes the answer invalid, and the caller falls back to plain
/// text for that line (see PlainFallback).
class AnswerCheck {
public:
    enum class Outcome { Valid, Repaired, Invalid };
    /// How strictly Formatting pairs are held to: an engine that carries formatting word by
    /// word (Apertium) may drop a word's formatting with the word, or split a stretch.
    enum class Formatting { Exact, Loose };

    struct Result {
        Outcome outcome = Outcome::Valid;
        /// The translation, repaired where it was; empty when invalid.
        QString text;
        /// What was wrong, for a notice; empty when valid.
        QString problem;
        bool usable() const { return outcome != Outcome::Invalid; }
    };

    static Result check(QStringView source, QStringView translation,
                        Formatting formatting = Formatting::Exact);
};

} // namespace Formats::Inline
