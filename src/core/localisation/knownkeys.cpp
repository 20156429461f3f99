/*
 * Holds every English wording the interface passes to the text lookup, grouped by the window or
 * message that uses it. Each entry is the exact key a language file must carry between braces, so
 * ampersands, escaped quotes, placeholders and punctuation all belong to the key. For example,
 * "&Edit" and "Edit" are two keys, and "Acknowledgements..." with three dots differs from the
 * single ellipsis character ending "Stopping after the files in progress…". Singular and plural
 * wordings such as "%1 line" and "%1 lines" are separate entries and need separate translations.
 */
#include "localisation/knownkeys.h"

namespace Localisation {

// The list is a function-local static, built on the first call with the initialisation that C++
// guarantees to run once even when threads race. Each later call returns a reference to that same
// list without building it again.
const QStringList &knownKeys() {
    // No entry contains "}", so in a language-file line the first "}" closes the key and the
    // translation that text() returns begins right after it. Two entries, "About %s" and "Version
    // %s", carry the "%s" that formatText fills. formatText replaces "%s" alone, so it leaves the
    // "%1" to "%4" entries untouched. Lookups compare letter case, so "feedback" in lower case and
    // "UPDATE AVAILABLE" in capitals must appear in a language file exactly as written here. An
    // entry such as "Save" is one key, whatever window shows it.
    static const QStringList keys{
        // Feedback window
        QStringLiteral("feedback"),
        QStringLiteral("We would really appreciate your feedback."),
        QStringLiteral("What did you like or dislike?"),
        QStringLiteral("Include my e-mail:"),
        QStringLiteral("Send"),
        QStringLiteral("I like it!"),
        QStringLiteral("I dislike it!"),
        QStringLiteral("Success"),
        QStringLiteral("Your feedback is received."),
        QStringLiteral("Thank you!"),
        QStringLiteral("Failure"),
        QStringLiteral("Something went wrong. Your feedback could not be delivered."),
        QStringLiteral("Please try again later."),
        QStringLiteral("Invalid e-mail address!"),
        // Update notice
        QStringLiteral("UPDATE AVAILABLE"),
        QStringLiteral("Click to download"),
        // Yes/No questions
        QStringLiteral("Yes"),
        QStringLiteral("No"),
        // Engine message titles and the Argos install question
        QStringLiteral("CREDENTIALS"),
        QStringLiteral("WARNING"),
        QStringLiteral("Python"),
        QStringLiteral("Install Argos Translate?"),
        // About box ("%s" receives the product name)
        QStringLiteral("About %s"),
        QStringLiteral("Acknowledgements..."),
        QStringLiteral("Version %s"),
        QStringLiteral("Translates text in batches, one line at a time."),
        QStringLiteral("Close"),
        // The question before quitting during a run
        QStringLiteral("A translation is running. Stop it and quit?"),
        // The glossary editor and its messages
        QStringLiteral("Glossary"),
        QStringLiteral("Search"),
        QStringLiteral("Source term"),
        QStringLiteral("Target term"),
        QStringLiteral("Do not translate"),
        QStringLiteral("Ignore case"),
        QStringLiteral("&Add"),
        QStringLiteral("&Edit"),
        QStringLiteral("&Delete"),
        QStringLiteral("&Import..."),
        QStringLiteral("E&xport..."),
        QStringLiteral("Row %1 has a target term but no source term."),
        QStringLiteral("\"%1\" is in rows %2 and %3; row %3 is kept."),
        QStringLiteral("\"%1\" was in the glossary already; the imported entry replaces it."),
        QStringLiteral("1 entry imported."),
        QStringLiteral("%1 entries imported."),
        QStringLiteral("A glossary belongs to a language pair, and this tab has no languages to "
                       "choose from yet."),
        QStringLiteral("A glossary belongs to a language pair: choose a language instead of "
                       "\"%1\"."),
        // The pair editor and the quality checks it shows
        QStringLiteral("Edit"),
        QStringLiteral("OK"),
        QStringLiteral("Cancel"),
        QStringLiteral("Quality checks:"),
        QStringLiteral("The row this pair was opened from is no longer in the list, so the edit "
                       "cannot be written back."),
        QStringLiteral("the translation is empty"),
        QStringLiteral("the translation is the source line unchanged"),
        QStringLiteral("the numbers differ from the source"),
        QStringLiteral("placeholders, tags or entities differ from the source"),
        QStringLiteral("web or e-mail addresses differ from the source"),
        QStringLiteral("far shorter or longer than the source"),
        QStringLiteral("a phrase repeats that the source does not repeat"),
        QStringLiteral("most letters are not in the target language's script"),
        QStringLiteral("surrounding spaces or final punctuation differ from the source"),
        QStringLiteral("a glossary term is not translated as the glossary says"),
        // The translation memory's messages
        QStringLiteral("Translation Memory"),
        QStringLiteral("Remove every translation from the translation memory? Runs will send "
                       "every line again."),
        // Where the keys are kept without a keyring
        QStringLiteral("No system keyring is available, so your API keys are kept in \"%1\", "
                       "readable by you alone."),
        // File dialogs: the save dialog's encoding choice and the names of the file kinds
        QStringLiteral("&Encoding:"),
        QStringLiteral("All Supported Files"),
        QStringLiteral("Text Files"),
        QStringLiteral("Any File"),
        QStringLiteral("Documents"),
        QStringLiteral("TXT File"),
        QStringLiteral("CSV File"),
        QStringLiteral("TMX File"),
        QStringLiteral("XLIFF File"),
        QStringLiteral("TBX File"),
        QStringLiteral("Word Document"),
        QStringLiteral("Excel Workbook"),
        QStringLiteral("PowerPoint Presentation"),
        QStringLiteral("OpenDocument Text"),
        QStringLiteral("OpenDocument Spreadsheet"),
        QStringLiteral("OpenDocument Presentation"),
        QStringLiteral("Text File"),
        QStringLiteral("Interface Language File"),
        QStringLiteral("Word 97-2003 Document"),
        QStringLiteral("Excel 97-2003 Workbook"),
        QStringLiteral("PowerPoint 97-2003 Presentation"),
        QStringLiteral("SubRip Subtitles"),
        QStringLiteral("WebVTT Subtitles"),
        QStringLiteral("Gettext Catalogue"),
        QStringLiteral("HTML Page"),
        QStringLiteral("Markdown Text"),
        // The question before an ANSI save that would lose characters
        QStringLiteral("Save"),
        QStringLiteral("\"%1\" would be saved in %2, which has no place for %3 of its "
                       "characters, such as \"%4\": each of them would become \"?\"."),
        QStringLiteral("Save the file as UTF-8 instead, which keeps every character?"),
        QStringLiteral("Save as UTF-8"),
        QStringLiteral("Save as ANSI"),
        // Help without a browser
        QStringLiteral("No web browser could be opened. The page is at:"),
        // Argos Translate: the folder chooser and what its installation downloads
        QStringLiteral("Select the Python Folder"),
        QStringLiteral("pip will download Argos Translate and the libraries it needs, PyTorch "
                       "among them, from the Python Package Index into \"%1\": from a few "
                       "hundred megabytes to a few gigabytes, depending on the system. Each "
                       "language pair's model (about 100 MB) is downloaded when the pair is "
                       "first used."),
        // Translate Folder: the folder choosers, the progress and the summary
        QStringLiteral("Translate Folder"),
        QStringLiteral("Choose the Folder to Translate"),
        QStringLiteral("Choose the Folder for the Translations"),
        QStringLiteral("Translating %1"),
        QStringLiteral("Translating %1 (%2/%3)"),
        QStringLiteral("STOP"),
        QStringLiteral("Stopping after the files in progress\u2026"),
        QStringLiteral("%1/%2 files, %3 lines"),
        QStringLiteral(", %1 left"),
        QStringLiteral("%1 lines"),
        QStringLiteral("%1 from memory"),
        QStringLiteral("%1 failed"),
        QStringLiteral("%1 flagged"),
        QStringLiteral("done"),
        QStringLiteral("partial"),
        QStringLiteral("failed"),
        QStringLiteral("up to date"),
        QStringLiteral("not text"),
        QStringLiteral("not started"),
        QStringLiteral("%1 done"),
        QStringLiteral("%1 partial"),
        QStringLiteral("%1 up to date"),
        QStringLiteral("%1 not text"),
        QStringLiteral("%1 not started"),
        QStringLiteral("no file"),
        QStringLiteral("%1 lines (%2 from the translation memory) in %3."),
        QStringLiteral("%1 lines in %2."),
        QStringLiteral("%1 line"),
        QStringLiteral("%1 line in %2."),
    };
    // text() searches the loaded language file, not this list, so the order and grouping here
    // change no lookup. A key added here still shows in English until a language file gets a
    // "{key}" line for it, and until then text() records it among the unmatched keys whenever a
    // language is loaded.
    return keys;
}

} // namespace Localisation
