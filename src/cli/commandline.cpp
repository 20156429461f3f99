/*
 * Turns the arguments into a CommandLine that tells the caller what to do next: run one batch,
 * translate folders, only exchange TMX files, list an engine's languages, or exit with a code.
 * parseCommandLine first checks for the window program's single-dash switches and hands the whole
 * line to Jobs::parseBatchSwitches; otherwise QCommandLineParser reads the long options, and the
 * function returns at the first of help, version, a language listing, a usage error, a TMX
 * exchange, a one-file run or a folder plan. readFileList reads the names for --files-from.
 * listLanguages reports through a callback, because LibreTranslate's list comes over the network.
 */
#include "commandline.h"

#include "app/productinfo.h"
#include "engines/engineid.h"
#include "engines/languageboxes.h"
#include "engines/web/libretranslatelanguagefetch.h"

#include "app/endpoints.h"
#include "formats/common/filekinds.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Cli {

using namespace Qt::StringLiterals;

namespace {

// Every field but the action and the code is left default-constructed; callers only read exitCode
// for this action.
CommandLine exitWith(int code) {
    CommandLine c;
    c.action = CommandLine::Action::Exit;
    c.exitCode = code;
    return c;
}

// Each usage error prints its message and the --help hint to the error stream, and ends with exit
// code 2.
CommandLine usageError(const Streams &streams, const QString &message) {
    QTextStream &err = *streams.err;
    err << message << '\n' << QStringLiteral("Try 'mirelund-cli --help' for more information.\n");
    err.flush();
    return exitWith(ExitUsage);
}

void printEntries(QTextStream &out, const QStringList &from, const QStringList &to) {
    // The From box lists its entries first; a To box that differs follows under its own head.
    if (from == to) {
        for (const QString &entry : from)
            out << entry << '\n';
    } else {
        out << "From:\n";
        for (const QString &entry : from)
            out << entry << '\n';
        out << "To:\n";
        for (const QString &entry : to)
            out << entry << '\n';
    }
    out.flush();
}

// Wraps a paragraph of the help at its width.
QString wrapped(const QString &text) {
    // Greedy wrapping at 86 columns on single spaces: with 80 characters on a line, a 6-letter
    // word gives 80 + 1 + 6 = 87, which is over 86, so it starts a new line. A word longer than 86
    // stays whole on its own line. The result ends with a newline.
    QString out;
    qsizetype lineLength = 0;
    for (const QString &word : text.split(u' ')) {
        if (lineLength > 0 && lineLength + 1 + word.size() > 86) {
            out += u'\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += u' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out + u'\n';
}

// What the help says of the kinds translated in place, from the table of kinds.
QString documentParagraph() {
    // Only kinds marked as documents count; each suffix gets a leading dot and goes into the list
    // converted through LibreOffice or the native one, in the order the table gives them.
    QStringList native;
    QStringList converted;
    for (const Formats::FileKind &kind : Formats::fileKinds()) {
        if (!kind.document)
            continue;
        for (const QString &suffix : kind.suffixList())
            (kind.throughLibreOffice ? converted : native).append(u'.' + suffix);
    }
    return wrapped(u"An input and an output that are documents of one kind ("_s +
                   native.join(u", "_s) + u"; "_s + converted.join(u", "_s) +
                   u" through LibreOffice) translate the document in place, keeping everything "
                   u"but its text as it was; .po and .pot are one kind."_s);
}

} // namespace

// The paragraph about documents is built from the table of kinds on each call, so the help always
// lists the kinds that table holds.
QString usageText() {
    return QStringLiteral(
               "Usage: mirelund-cli --input FILE --output FILE --engine ENGINE --from LANGUAGE "
               "--to LANGUAGE\n"
               "       mirelund-cli --input DIR [--input ...] --output DIR --engine ENGINE --from "
               "LANGUAGE\n"
               "                    --to LANGUAGE\n"
               "       mirelund-cli -input FILE -output FILE -api ENGINE -from LANGUAGE -to "
               "LANGUAGE\n"
               "\n"
               "Translates every non-blank line of FILE, each on its own, and saves the results:\n"
               "a name ending in .csv gets source and translation, any other name the "
               "translations.\n") +
           documentParagraph() +
           QStringLiteral(
               "\n"
               "Folders (several --input, an input folder, --files-from, or an output folder) are\n"
               "translated whole, every file it can read, into the same path below the output\n"
               "folder: documents as their own kind, text, CSV and language files by their name.\n"
               "A file finished by an earlier run (its output newer than the input, as recorded "
               "in\n"
               "the output folder's .mirelund-manifest) is left as it is.\n"
               "\n"
               "  -i, --input FILE         the text, CSV, document or language file; - reads "
               "stdin;\n"
               "                           a folder, or several --input, translate every file\n"
               "  -o, --output FILE        where the results go; - writes them to stdout; a "
               "folder\n"
               "                           for folders\n"
               "  -e, --engine ENGINE      argos, azure, ibm, openai, apertium, deepl or\n"
               "                           libretranslate\n"
               "  -f, --from LANGUAGE      source language by name, as the lists show it before "
               "the\n"
               "                           bracket (\"English\", \"Portuguese (Brazil)\")\n"
               "  -t, --to LANGUAGE        target language by name\n"
               "      --qa REPORT.csv      checks every translated row and writes the flagged "
               "ones\n"
               "                           (row, source, translation, flags) to REPORT.csv\n"
               "      --qa-strict          checks every row and exits with 1 when any is flagged\n"
               "      --no-memory          neither uses nor fills the translation memory\n"
               "      --retranslate        translates catalogue messages and XLIFF units that "
               "already\n"
               "                           have a translation too (otherwise they are kept)\n"
               "      --glossary FILE      translates with the glossary in FILE (CSV: source "
               "term,\n"
               "                           target term or nothing to keep the term, optionally\n"
               "                           \"ignore case\"; or TBX) instead of the one the window\n"
               "                           keeps for the language pair\n"
               "      --import-tmx FILE    imports a TMX file into the translation memory (before\n"
               "                           the run, or alone)\n"
               "      --export-tmx FILE    writes the translation memory as a TMX file (after the\n"
               "                           run, or alone)\n"
               "      --parallel N         requests a web engine keeps in flight (1 to 16; "
               "default:\n"
               "                           the engine's setting, 4 unless changed)\n"
               "      --jobs N             files translated at once, and the worker processes "
               "one\n"
               "                           large file is split over (Apertium, Argos); default: "
               "every\n"
               "                           core for Apertium and Argos, 1 for the web engines\n"
               "      --files-from LIST    translates the files LIST names, one a line (- reads\n"
               "                           stdin); below the --input folder when one is given\n"
               "      --include PATTERN    only files whose name or path matches (*.docx, "
               "help/**);\n"
               "                           may be given several times\n"
               "      --exclude PATTERN    leaves out matching files and folders; several times\n"
               "      --force              translates every file again, finished or not\n"
               "      --report FILE        writes one row per file (input, output, kind, lines,\n"
               "                           from_memory, failed, flagged, seconds, status, "
               "message)\n"
               "                           as CSV or JSON by the name\n"
               "      --list-languages ENGINE  prints the engine's language entries "
               "(LibreTranslate's\n"
               "                           as its server gives them)\n"
               "  -h, --help               prints this text\n"
               "  -v, --version            prints the version\n"
               "\n"
               "Settings, keys and endpoints come from the program's data folder; the environment\n"
               "variables MIRELUND_AZURE_KEY, MIRELUND_IBM_KEY, MIRELUND_OPENAI_KEY,\n"
               "MIRELUND_DEEPL_KEY, MIRELUND_LIBRETRANSLATE_KEY, MIRELUND_AZURE_ENDPOINT,\n"
               "MIRELUND_OPENAI_ENDPOINT, MIRELUND_DEEPL_ENDPOINT, MIRELUND_LIBRETRANSLATE_URL "
               "and\n"
               "MIRELUND_DATA_DIR override them.\n"
               "\n"
               "Exit codes: 0 every line translated; 1 the run ended early (the rows done were "
               "saved),\n"
               "or a file of a folder is partial or not done; 2 usage error; 3 an input or output\n"
               "could not be read or written (the other files are still done); 4 engine not "
               "ready.\n"
               "A flagged row changes the exit code only with --qa-strict.\n");
}

CommandLine parseCommandLine(const QStringList &arguments, const Streams &streams) {
    // The window program's switches are single-dash words; they take precedence so that the
    // same line works for both programs.
    const QStringList &switches = Jobs::batchSwitches();
    // A single argument equal to one of those switches sends the whole line to the window
    // program's parser, and that parser's failure gets the window program's own message.
    const bool windowStyle = std::any_of(arguments.cbegin(), arguments.cend(),
                                         [&](const QString &a) { return switches.contains(a); });
    if (windowStyle) {
        const auto parsed = Jobs::parseBatchSwitches(arguments);
        if (!parsed)
            return usageError(streams, QStringLiteral("Invalid Command Line Arguments!"));
        CommandLine c;
        c.action = CommandLine::Action::Run;
        c.batch = *parsed;
        return c;
    }

    QCommandLineParser parser;
    // Options that follow a positional argument are still parsed as options, so the stray word is
    // caught below as "Unexpected argument" rather than hiding the rest of the line.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption input({"i", "input"}, {}, "FILE");
    const QCommandLineOption output({"o", "output"}, {}, "FILE");
    const QCommandLineOption engine({"e", "engine"}, {}, "ENGINE");
    const QCommandLineOption from({"f", "from"}, {}, "LANGUAGE");
    const QCommandLineOption to({"t", "to"}, {}, "LANGUAGE");
    const QCommandLineOption parallel("parallel", {}, "N");
    const QCommandLineOption list("list-languages", {}, "ENGINE");
    const QCommandLineOption qa("qa", {}, "REPORT");
    const QCommandLineOption qaStrict("qa-strict");
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption noMemory("no-memory");
    const QCommandLineOption importTmx("import-tmx", {}, "FILE");
    const QCommandLineOption exportTmx("export-tmx", {}, "FILE");
    const QCommandLineOption glossary("glossary", {}, "FILE");
    const QCommandLineOption retranslate("retranslate");
    const QCommandLineOption jobs("jobs", {}, "N");
    const QCommandLineOption filesFrom("files-from", {}, "LIST");
    const QCommandLineOption include("include", {}, "PATTERN");
    const QCommandLineOption exclude("exclude", {}, "PATTERN");
    const QCommandLineOption force("force");
    const QCommandLineOption report("report", {}, "FILE");
    parser.addOptions({input,     output,    engine,   from,        to,      parallel,
                       list,      qa,        qaStrict, help,        version, noMemory,
                       importTmx, exportTmx, glossary, retranslate, jobs,    filesFrom,
                       include,   exclude,   force,    report});

    // QCommandLineParser::parse treats the first element as the program name, so one is put in
    // front of the arguments.
    if (!parser.parse(QStringList{QStringLiteral("mirelund-cli")} + arguments))
        return usageError(streams, parser.errorText());
    // Help, version and the language listing are checked in that order and each returns before any
    // other option is checked, so "--help --parallel 99" prints the help and exits with 0.
    if (parser.isSet(help)) {
        *streams.out << usageText();
        streams.out->flush();
        return exitWith(ExitSuccess);
    }
    if (parser.isSet(version)) {
        *streams.out << "mirelund-cli " << App::ProductInfo::fullVersion() << '\n';
        streams.out->flush();
        return exitWith(ExitSuccess);
    }
    if (parser.isSet(list)) {
        const auto listed = Engines::engineFromName(parser.value(list).toLower().trimmed());
        if (!listed) {
            *streams.err << QStringLiteral("Unknown engine \"%1\".\n").arg(parser.value(list));
            streams.err->flush();
            return exitWith(ExitUsage);
        }
        CommandLine c;
        c.action = CommandLine::Action::ListLanguages;
        c.listEngine = *listed;
        return c;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(streams, QStringLiteral("Unexpected argument \"%1\".")
                                       .arg(parser.positionalArguments().constFirst()));
    // This is checked after parsing, so an empty line is not an error from the parser; it prints
    // the whole usage to the error stream and exits with ExitUsage.
    if (arguments.isEmpty()) {
        *streams.err << usageText();
        streams.err->flush();
        return exitWith(ExitUsage);
    }

    CommandLine c;
    QStringList inputs;
    // --input may be given several times; blank values are dropped and the rest trimmed, and only
    // the first one becomes the batch's input.
    for (const QString &value : parser.values(input)) {
        if (!value.trimmed().isEmpty())
            inputs.append(value.trimmed());
    }
    c.batch = {inputs.value(0), parser.value(output).trimmed(), parser.value(engine).trimmed(),
               parser.value(from).trimmed(), parser.value(to).trimmed()};
    c.useMemory = !parser.isSet(noMemory);
    c.importTmx = parser.value(importTmx).trimmed();
    c.exportTmx = parser.value(exportTmx).trimmed();
    // A TMX option that is present but blank is an error, rather than being taken as absent.
    if ((parser.isSet(importTmx) && c.importTmx.isEmpty()) ||
        (parser.isSet(exportTmx) && c.exportTmx.isEmpty()))
        return usageError(streams, QStringLiteral("Missing the TMX file name."));
    // An import or an export alone needs no run.
    if ((!c.importTmx.isEmpty() || !c.exportTmx.isEmpty()) && c.batch == Jobs::BatchArguments{} &&
        !parser.isSet(filesFrom)) {
        c.action = CommandLine::Action::Exchange;
        return c;
    }

    c.filesFrom = parser.value(filesFrom).trimmed();
    if (parser.isSet(filesFrom) && c.filesFrom.isEmpty())
        return usageError(streams, QStringLiteral("--files-from needs the name of a list, or - "
                                                  "for standard input."));
    // Folders: several inputs, a folder among them, a list, or a folder to write into.
    const QFileInfo outputInfo(c.batch.output);
    // Any one of these makes it a folder run. An output ending in '/' counts even before it
    // exists, so "out/" is a folder while a new "out" is a file; "-" never is.
    const bool folder = inputs.size() > 1 || !c.filesFrom.isEmpty() ||
                        std::any_of(inputs.cbegin(), inputs.cend(),
                                    [](const QString &name) { return QFileInfo(name).isDir(); }) ||
                        (c.batch.output != u"-" && !c.batch.output.isEmpty() &&
                         (outputInfo.isDir() || c.batch.output.endsWith(u'/')));

    QStringList missing;
    // A --files-from list stands in for --input, and every missing option is named in one message,
    // such as "Missing --output, --engine.".
    if (c.batch.input.isEmpty() && c.filesFrom.isEmpty())
        missing << "--input";
    if (c.batch.output.isEmpty())
        missing << "--output";
    if (c.batch.engine.isEmpty())
        missing << "--engine";
    if (c.batch.from.isEmpty())
        missing << "--from";
    if (c.batch.to.isEmpty())
        missing << "--to";
    if (!missing.isEmpty())
        return usageError(streams, QStringLiteral("Missing %1.").arg(missing.join(", ")));
    c.qaReport = parser.value(qa).trimmed();
    c.qaStrict = parser.isSet(qaStrict);
    c.retranslate = parser.isSet(retranslate);
    c.glossary = parser.value(glossary).trimmed();
    if (parser.isSet(glossary) && c.glossary.isEmpty())
        return usageError(streams, QStringLiteral("--glossary needs the name of a CSV or TBX "
                                                  "file."));
    if (parser.isSet(qa) && c.qaReport.isEmpty())
        return usageError(streams, QStringLiteral("--qa needs the name of the report file."));
    if (parser.isSet(parallel)) {
        bool ok = false;
        c.parallel = parser.value(parallel).trimmed().toInt(&ok);
        // toInt rejects text like "4x", and any value outside 1 to 16 is refused with the text as
        // the user typed it.
        if (!ok || c.parallel < 1 || c.parallel > 16)
            return usageError(streams, QStringLiteral("--parallel takes a number from 1 to 16, "
                                                      "not \"%1\".")
                                           .arg(parser.value(parallel)));
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        c.jobs = parser.value(jobs).trimmed().toInt(&ok);
        // The same check as --parallel, with an upper bound of 64.
        if (!ok || c.jobs < 1 || c.jobs > 64)
            return usageError(streams, QStringLiteral("--jobs takes a number from 1 to 64, not "
                                                      "\"%1\".")
                                           .arg(parser.value(jobs)));
    }
    c.report = parser.value(report).trimmed();
    if (parser.isSet(report) && c.report.isEmpty())
        return usageError(streams, QStringLiteral("--report needs the name of a .csv or .json "
                                                  "file."));
    if (const QString problem = Jobs::JobReport::nameProblem(c.report); !problem.isEmpty())
        return usageError(streams, problem);

    // For one file the options that only apply to folders are refused; names().constFirst() gives
    // the long name, such as "include", for the message.
    if (!folder) {
        for (const QCommandLineOption *option : {&include, &exclude, &force}) {
            if (parser.isSet(*option))
                return usageError(streams, QStringLiteral("--%1 applies to folders; \"%2\" is "
                                                          "one file.")
                                               .arg(option->names().constFirst(), c.batch.input));
        }
        c.action = CommandLine::Action::Run;
        return c;
    }

    // These checks apply only to folder runs: standard input as a file, standard output, an output
    // that already exists as a file, and --qa are each refused, with the option that fits folders
    // named in the message.
    if (inputs.contains(u"-"_s))
        return usageError(streams, QStringLiteral("Standard input (-) is one file; with folders, "
                                                  "--files-from - reads a list of names."));
    if (c.batch.output == u"-")
        return usageError(streams, QStringLiteral("Folders are translated into an output "
                                                  "folder, not to standard output."));
    if (outputInfo.exists() && !outputInfo.isDir())
        return usageError(streams, QStringLiteral("The output \"%1\" is a file; folders are "
                                                  "translated into a folder.")
                                       .arg(c.batch.output));
    if (!c.qaReport.isEmpty())
        return usageError(streams, QStringLiteral("--qa lists the flagged rows of one file; with "
                                                  "folders, --report counts them per file."));
    // The include and exclude patterns are passed on as given, untrimmed and in order.
    c.folder.plan.inputs = inputs;
    c.folder.plan.hasList = !c.filesFrom.isEmpty();
    c.folder.plan.output = c.batch.output;
    c.folder.plan.include = parser.values(include);
    c.folder.plan.exclude = parser.values(exclude);
    c.folder.force = parser.isSet(force);
    c.folder.jobs = c.jobs;
    c.folder.reportPath = c.report;
    c.action = CommandLine::Action::Folder;
    return c;
}

// Reads one name per line, decoded as UTF-8; "-" with no input device yields an empty list, not an
// error. Only a file that cannot be opened returns nullopt, with the message in error.
std::optional<QStringList> readFileList(const QString &list, QIODevice *standardInput,
                                        QString *error) {
    QByteArray bytes;
    if (list == u"-") {
        if (standardInput)
            bytes = standardInput->readAll();
    } else {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("The list \"%1\" cannot be read: %2.")
                         .arg(QDir::toNativeSeparators(list), file.errorString());
            return std::nullopt;
        }
        bytes = file.readAll();
    }
    QStringList names;
    for (QString line : QString::fromUtf8(bytes).split(u'\n')) {
        // A trailing CR is removed so CRLF lists work; lines that are blank once trimmed are
        // skipped, but the names kept are not trimmed, so surrounding spaces stay part of a name.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            names.append(line);
    }
    return names;
}

void listLanguages(Engines::EngineId engine, const Streams &streams, QNetworkAccessManager *network,
                   std::function<void(int)> done) {
    // Every engine but LibreTranslate prints its built-in lists and calls done before returning.
    if (engine != Engines::EngineId::LibreTranslate) {
        const Engines::LanguageBoxes boxes = Engines::LanguageBoxes::defaults(engine);
        printEntries(*streams.out, boxes.fromEntries, boxes.toEntries);
        done(ExitSuccess);
        return;
    }
    const QString server = App::Endpoints::libreTranslate();
    // The fetch is parented to the network manager, and the handler schedules its deletion once it
    // has reported.
    auto *fetch = new Engines::LibreTranslateLanguageFetch(network, network);
    QObject::connect(fetch, &Engines::LibreTranslateLanguageFetch::finished, network,
                     [fetch, server, streams,
                      done](const std::optional<Engines::LibreTranslateLanguages> &languages,
                            const QString &problem) {
                         fetch->deleteLater();
                         std::optional<Engines::LibreTranslateLanguages> list = languages;
                         // A problem is printed even when a list came back, with each doubled CR
                         // turned into a newline for the terminal.
                         if (!problem.isEmpty()) {
                             *streams.err
                                 << QString(problem).replace(QStringLiteral("\r\r"), u"\n"_s)
                                 << '\n';
                             streams.err->flush();
                         }
                         // Without a fresh list, the one cached for this server is printed under a
                         // heading; with neither, done gets ExitEngineNotReady and nothing goes to
                         // the output.
                         if (!list) {
                             list = Engines::LibreTranslateLanguages::cached(server);
                             if (!list) {
                                 done(ExitEngineNotReady);
                                 return;
                             }
                             *streams.err << "The languages it gave last time:\n";
                             streams.err->flush();
                         }
                         printEntries(*streams.out, list->fromEntries(), list->toEntries());
                         done(ExitSuccess);
                     });
    fetch->start(server);
}

} // namespace Cli
