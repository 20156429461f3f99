#include "localisation/knownkeys.h"

namespace Localisation {

const QStringList &knownKeys() {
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
        // The glossary: its menu command and its editor
        QStringLiteral("Glossary..."),
        QStringLiteral("Glossary"),
        QStringLiteral("Search"),
        QStringLiteral("Source term"),
        QStringLiteral("Target term"),
        QStringLiteral("Do not translate"),
        QStringLiteral("Ignore case"),
        QStringLiteral("Add"),
        QStringLiteral("Edit"),
        QStringLiteral("Delete"),
        QStringLiteral("Import..."),
        QStringLiteral("Export..."),
    };
    return keys;
}

} // namespace Localisation
