#include "commandline.h"

#include "app/productinfo.h"
#include "engines/engineid.h"
#include "engines/languageboxes.h"
#include "engines/web/libretranslatelanguagefetch.h"

#include "app/endpoints.h"

#include <QCommandLineParser>

namespace Cli {

using namespace Qt::StringLiterals;

namespace {

CommandLine exitWith(int code) {
    CommandLine c;
    c.action = CommandLine::Action::Exit;
    c.exitCode = code;
    return c;
}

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

} // namespace

QString usageText() {
    return QStringLiteral(
        "Usage: mirelund-cli --input FILE --output FILE --engine ENGINE --from LANGUAGE --to "
        "LANGUAGE\n"
        "       mirelund-cli -input FILE -output FILE -api ENGINE -from LANGUAGE -to LANGUAGE\n"
        "\n"
        "Translates every non-blank line of FILE, each on its own, and saves the results:\n"
        "a name ending in .csv gets source and translation, any other name the translations.\n"
        "An input and an output that are documents of one kind (.docx, .xlsx, .pptx, .odt,\n"
        ".ods, .odp; .doc, .xls, .ppt through LibreOffice) translate the document in place,\n"
        "keeping its formatting.\n"
        "\n"
        "  -i, --input FILE         the text, CSV, Word, Excel or language file; - reads stdin\n"
        "  -o, --output FILE        where the results go; - writes them to stdout\n"
        "  -e, --engine ENGINE      argos, azure, ibm, openai, apertium, deepl or\n"
        "                           libretranslate\n"
        "  -f, --from LANGUAGE      source language by name, as the lists show it before the\n"
        "                           bracket (\"English\", \"Portuguese (Brazil)\")\n"
        "  -t, --to LANGUAGE        target language by name\n"
        "      --qa REPORT.csv      checks every translated row and writes the flagged ones\n"
        "                           (row, source, translation, flags) to REPORT.csv\n"
        "      --qa-strict          checks every row and exits with 1 when any is flagged\n"
        "      --no-memory          neither uses nor fills the translation memory\n"
        "      --glossary FILE      translates with the glossary in FILE (CSV: source term,\n"
        "                           target term or nothing to keep the term, optionally\n"
        "                           \"ignore case\"; or TBX) instead of the one the window\n"
        "                           keeps for the language pair\n"
        "      --import-tmx FILE    imports a TMX file into the translation memory (before\n"
        "                           the run, or alone)\n"
        "      --export-tmx FILE    writes the translation memory as a TMX file (after the\n"
        "                           run, or alone)\n"
        "      --parallel N         requests a web engine keeps in flight (1 to 16; default:\n"
        "                           the engine's setting, 4 unless changed)\n"
        "      --list-languages ENGINE  prints the engine's language entries (LibreTranslate's\n"
        "                           as its server gives them)\n"
        "  -h, --help               prints this text\n"
        "  -v, --version            prints the version\n"
        "\n"
        "Settings, keys and endpoints come from the program's data folder; the environment\n"
        "variables MIRELUND_AZURE_KEY, MIRELUND_IBM_KEY, MIRELUND_OPENAI_KEY,\n"
        "MIRELUND_DEEPL_KEY, MIRELUND_LIBRETRANSLATE_KEY, MIRELUND_AZURE_ENDPOINT,\n"
        "MIRELUND_OPENAI_ENDPOINT, MIRELUND_DEEPL_ENDPOINT, MIRELUND_LIBRETRANSLATE_URL and\n"
        "MIRELUND_DATA_DIR override them.\n"
        "\n"
        "Exit codes: 0 every line translated; 1 the run ended early (the rows done were saved);\n"
        "2 usage error; 3 input or output file error; 4 engine not ready. A flagged row\n"
        "changes the exit code only with --qa-strict.\n");
}

CommandLine parseCommandLine(const QStringList &arguments, const Streams &streams) {
    // The window program's switches are single-dash words; they take precedence so that the
    // same line works for both programs.
    const QStringList &switches = Jobs::batchSwitches();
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
    parser.addOptions({input, output, engine, from, to, parallel, list, qa, qaStrict, help, version,
                       noMemory, importTmx, exportTmx, glossary});

    if (!parser.parse(QStringList{QStringLiteral("mirelund-cli")} + arguments))
        return usageError(streams, parser.errorText());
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
    if (arguments.isEmpty()) {
        *streams.err << usageText();
        streams.err->flush();
        return exitWith(ExitUsage);
    }

    CommandLine c;
    c.batch = {parser.value(input).trimmed(), parser.value(output).trimmed(),
               parser.value(engine).trimmed(), parser.value(from).trimmed(),
               parser.value(to).trimmed()};
    c.useMemory = !parser.isSet(noMemory);
    c.importTmx = parser.value(importTmx).trimmed();
    c.exportTmx = parser.value(exportTmx).trimmed();
    if ((parser.isSet(importTmx) && c.importTmx.isEmpty()) ||
        (parser.isSet(exportTmx) && c.exportTmx.isEmpty()))
        return usageError(streams, QStringLiteral("Missing the TMX file name."));
    // An import or an export alone needs no run.
    if ((!c.importTmx.isEmpty() || !c.exportTmx.isEmpty()) && c.batch == Jobs::BatchArguments{}) {
        c.action = CommandLine::Action::Exchange;
        return c;
    }
    QStringList missing;
    if (c.batch.input.isEmpty())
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
    c.glossary = parser.value(glossary).trimmed();
    if (parser.isSet(glossary) && c.glossary.isEmpty())
        return usageError(streams, QStringLiteral("--glossary needs the name of a CSV or TBX "
                                                  "file."));
    if (parser.isSet(qa) && c.qaReport.isEmpty())
        return usageError(streams, QStringLiteral("--qa needs the name of the report file."));
    if (parser.isSet(parallel)) {
        bool ok = false;
        c.parallel = parser.value(parallel).trimmed().toInt(&ok);
        if (!ok || c.parallel < 1 || c.parallel > 16)
            return usageError(streams, QStringLiteral("--parallel takes a number from 1 to 16, "
                                                      "not \"%1\".")
                                           .arg(parser.value(parallel)));
    }
    c.action = CommandLine::Action::Run;
    return c;
}

void listLanguages(Engines::EngineId engine, const Streams &streams, QNetworkAccessManager *network,
                   std::function<void(int)> done) {
    if (engine != Engines::EngineId::LibreTranslate) {
        const Engines::LanguageBoxes boxes = Engines::LanguageBoxes::defaults(engine);
        printEntries(*streams.out, boxes.fromEntries, boxes.toEntries);
        done(ExitSuccess);
        return;
    }
    const QString server = App::Endpoints::libreTranslate();
    auto *fetch = new Engines::LibreTranslateLanguageFetch(network, network);
    QObject::connect(fetch, &Engines::LibreTranslateLanguageFetch::finished, network,
                     [fetch, server, streams,
                      done](const std::optional<Engines::LibreTranslateLanguages> &languages,
                            const QString &problem) {
                         fetch->deleteLater();
                         std::optional<Engines::LibreTranslateLanguages> list = languages;
                         if (!problem.isEmpty()) {
                             *streams.err
                                 << QString(problem).replace(QStringLiteral("\r\r"), u"\n"_s)
                                 << '\n';
                             streams.err->flush();
                         }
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
