#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "cli/did_you_mean.h"
#include "cli/printable.h"
#include "formats/export_formats.h"
#include "game/purge_day.h"
#include "platform/files/file_system.h"
#include "platform/terminal/licence_notice.h"
#include "platform/text/text_case.h"

namespace varnhold {

namespace {

constexpr const char* kProgram = "varnhold-cli";

// CLI11 reads an argument written wholly as "[...]" as a list of values and would take the
// brackets off a pattern such as "[Dd]M-*.un[r]". Such arguments carry a leading mark through
// parsing, which every value drops again before it is checked or stored. An argument that
// already starts with the mark gets a second one, so every argument comes back unchanged.
constexpr char kBracketGuard = '\x1e';

std::string Unguarded(const std::string& text) {
    return !text.empty() && text.front() == kBracketGuard ? text.substr(1) : text;
}

std::vector<std::string> GuardedArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const bool list = arg.size() >= 2 && arg.front() == '[' && arg.back() == ']';
        if (list || (!arg.empty() && arg.front() == kBracketGuard))
            arg.insert(0, 1, kBracketGuard);
        args.push_back(std::move(arg));
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    return args;
}

// A usage error in plain words, printed as it is: CLI11 puts the option's name and a colon
// before what a check returns, which suits its own terse words but not a sentence.
[[noreturn]] void RefuseValue(const std::string& message) {
    throw CLI::ParseError(message, CLI::ExitCodes::ValidationError);
}

// The folder above `folder`, or "" when it has none.
std::string ParentFolder(std::string folder) {
    while (folder.size() > 1 && kPathSeparators.find(folder.back()) != std::string::npos)
        folder.pop_back();
    const std::string name = NamePart(folder);
    return name.empty() || name.size() == folder.size()
               ? ""
               : folder.substr(0, folder.size() - name.size());
}

// Whether `folder` (ending with the separator) holds a System folder, in any letter case.
bool HoldsSystemFolder(const std::string& folder) {
    const std::optional<std::string> system = FindEntryNoCase(folder, "System");
    return system && FolderExists(folder + *system);
}

// --game takes an existing folder, found with the platform's folder test, which takes every
// name on Windows too (CLI11's own goes through the ANSI code page there). A game's System or
// Cache folder is a likely slip: the game folder is the one above it.
const CLI::Validator GameFolder(
    [](const std::string& path) {
        const std::string wanted = "--game takes the game's folder";
        if (!FolderExists(path)) {
            RefuseValue(wanted + ": " + path +
                        (FileExists(path) ? " is a file" : " does not exist"));
        }
        const std::string folder = IncludeTrailingSlash(path);
        const std::string parent = ParentFolder(path);
        if (!HoldsSystemFolder(folder) && !parent.empty() &&
            HoldsSystemFolder(IncludeTrailingSlash(parent))) {
            const bool system =
                EqualsNoCase(NamePart(folder.substr(0, folder.size() - 1)), "System");
            if (system || FileExists(folder + "cache.ini")) {
                RefuseValue(wanted + ", not its " + (system ? "System" : "Cache") +
                            " folder: give " + parent);
            }
        }
        return std::string();
    },
    "DIR");

// One of `choices` (as CLI11's IsMember, whose words `shown` are in --help), else a usage error
// that says which are taken: "--overwrite takes ask, always or never, not maybe".
CLI::Validator OneOf(std::string option, std::vector<std::string> choices,
                     const std::string& words) {
    std::string shown;
    for (const std::string& choice : choices)
        shown += (shown.empty() ? "{" : ",") + choice;
    return CLI::Validator(
        [option = std::move(option), choices = std::move(choices),
         words](const std::string& value) {
            if (std::find(choices.begin(), choices.end(), value) == choices.end())
                RefuseValue(option + " takes " + words + ", not " + value);
            return std::string();
        },
        shown + "}");
}

// "a, b or c".
std::string ChoiceWords(const std::vector<std::string>& choices) {
    std::string words;
    for (size_t i = 0; i < choices.size(); ++i)
        words += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return words;
}

CLI::Option* Unguard(CLI::Option* option) {
    return option->transform([](const std::string& value) { return Unguarded(value); });
}

void AddGameOption(CLI::App& command, Arguments& arguments) {
    Unguard(command.add_option(
                "--game", arguments.request.game,
                "Game folder to use (default: the one the window finds: the Wine prefix's, "
                "else a native install's)"))
        ->check(GameFolder);
}

void AddOverwriteOption(CLI::App& command, Overwrite& overwrite) {
    Unguard(command.add_option_function<std::string>(
                "--overwrite",
                [&overwrite](const std::string& mode) {
                    overwrite = mode == "always"  ? Overwrite::Always
                                : mode == "never" ? Overwrite::Never
                                                  : Overwrite::Ask;
                },
                "When a file is already there: ask (acts as never without a terminal), never, "
                "always. Default: ask"))
        ->check(OneOf("--overwrite", {"ask", "never", "always"}, "ask, always or never"));
}

void AddTransferOptions(CLI::App& command, Arguments& arguments) {
    TransferRequest& request = arguments.request;
    AddGameOption(command, arguments);
    AddOverwriteOption(command, request.overwrite);
    CLI::Option* all = command.add_flag("--all", request.all, "Every cached file");
    CLI::Option* names = Unguard(command.add_option(
        "NAME", request.names,
        "File names; case does not matter; wildcards such as 'DM-*.unr'. A cached file's own "
        "name is taken as it is, '[' and all; elsewhere '\\' before *, ? or [ keeps it literal"));
    all->excludes(names);
    command.add_flag("--damaged", request.damaged,
                     "Copy a file whose stored file is damaged too (not a package, cut short, or "
                     "not stored under its own GUID); without it such a file is skipped");
}

// A command that reads the game's cache: --game, and --json saying what it writes then.
CLI::App* AddReadingCommand(CLI::App& app, const char* name, const char* summary, const char* json,
                            Arguments& arguments) {
    CLI::App* command = app.add_subcommand(name, summary);
    AddGameOption(*command, arguments);
    command->add_flag("--json", arguments.json, json);
    return command;
}

// The packages info, deps and preview tell of, at least one.
void AddPackageNames(CLI::App& command, Arguments& arguments) {
    Unguard(command.add_option("NAME", arguments.request.names,
                               "Cached file or package names; case does not matter; wildcards"))
        ->required();
}

// The command is the first argument that is no option (the program itself takes no option
// with a value). One that is no command is refused before CLI11 reads on, with the commands
// nearest to it: CLI11 would only say that a subcommand is required.
void RefuseUnknownCommand(const CLI::App& app, const std::vector<std::string>& lastFirst) {
    for (auto arg = lastFirst.rbegin(); arg != lastFirst.rend(); ++arg) {
        if (arg->starts_with("-"))
            continue;
        const std::string word = Unguarded(*arg);
        Suggestions suggestions(word);
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
            if (command->get_name() == word)
                return;
            suggestions.Offer(command->get_name());
        }
        throw CLI::ParseError("unknown command " + word + DidYouMean(suggestions.Closest()),
                              CLI::ExitCodes::ExtrasError);
    }
}

// The command a parse error belongs to, for the hint after the message.
std::string CommandPath(const CLI::App& app) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return chosen.empty() ? kProgram : std::string(kProgram) + " " + chosen.front()->get_name();
}

}  // namespace

std::optional<Arguments> ParseArguments(int argc, const char* const* argv, int& exitStatus) {
    CLI::App app(
        "Lists the files Unreal Tournament cached from servers and installs or exports "
        "them, as the Varnhold window does.",
        kProgram);
    app.require_subcommand(1);
    app.set_version_flag("--version",
                         std::string(kProgram) + " " VARNHOLD_VERSION "\n" + kLicenceNotice,
                         "Print the version and exit");
    // Set before the subcommands are added: they copy it.
    // The message quotes the argument it is about: escaped as every line of text is.
    app.failure_message([&app](const CLI::App*, const CLI::Error& error) {
        std::string message = error.what();
        std::erase(message, kBracketGuard);
        return std::string(kProgram) + ": " + Printable(message) + "\nRun '" + CommandPath(app) +
               " --help' for more information.\n";
    });

    Arguments arguments;
    CLI::App* where = app.add_subcommand("where", "Print the game folder found at start");
    CLI::Option* every =
        where->add_flag("--all", arguments.everyInstall,
                        "Print every install found, one a line: game folder, a tab, its cache "
                        "folder ('-' when no cache index was found), a tab, the game's name");
    where
        ->add_flag("--json", arguments.json,
                   "With --all, write JSON: {\"installs\": [{game, gameFolder, folder, cache}]}")
        ->needs(every);

    CLI::App* list = AddReadingCommand(app, "list", "List the cached files in index order",
                                       "Write JSON: {\"game\", \"gameFolder\", \"name\", "
                                       "\"entries\": [{name, folder, stored, installed, "
                                       "damaged, purge, overdue}]}",
                                       arguments);
    // DAYS may be left out; CLI11 then hands over no value, or an empty one.
    std::vector<std::string> atRisk;
    CLI::Option* atRiskOption =
        list->add_option("--at-risk", atRisk,
                         "Only the files the game deletes within DAYS days (default " +
                             std::to_string(kPurgeWarningDays) +
                             ") or has due already, and does not have installed")
            ->expected(0, 1)
            ->type_name("DAYS")
            ->check(CLI::Validator(
                [](const std::string& days) {
                    const bool digits = !days.empty() && days.size() <= 5 &&
                                        days.find_first_not_of("0123456789") == std::string::npos;
                    if (!days.empty() && (!digits || std::stoi(days) > kMaxPurgeCacheDays)) {
                        RefuseValue("--at-risk takes a number of days from 0 to " +
                                    std::to_string(kMaxPurgeCacheDays) + ", not " + days);
                    }
                    return std::string();
                },
                "INT in [0 - " + std::to_string(kMaxPurgeCacheDays) + "]"));

    CLI::App* install =
        app.add_subcommand("install", "Copy cached files into the game's content folders");
    AddTransferOptions(*install, arguments);

    CLI::App* exportCommand = app.add_subcommand(
        "export", "Copy cached files into content folders under TARGET (made when missing)");
    Unguard(exportCommand->add_option("TARGET", arguments.target, "Folder to export to"))
        ->required();
    AddTransferOptions(*exportCommand, arguments);

    // The choices and their help are the export formats' table's rows.
    std::vector<std::string> formatNames;
    std::string formatsHelp = "Pack instead of copying:";
    for (const formats::ExportFormat& format : formats::ExportFormats()) {
        formatsHelp += std::string(formatNames.empty() ? " " : ", ") + std::string(format.name) +
                       " (" + std::string(format.help) + ")";
        formatNames.emplace_back(format.name);
    }
    exportCommand
        ->add_option_function<std::string>(
            "--as",
            [&arguments](const std::string& name) {
                arguments.packAs = formats::FindExportFormat(name);
            },
            formatsHelp)
        ->type_name("FORMAT")
        ->check(OneOf("--as", formatNames, ChoiceWords(formatNames)));

    CLI::App* unpack = app.add_subcommand(
        "unpack",
        "Unpack .uz2 and .uz files of redirect servers into a folder (made when missing)");
    Unguard(unpack->add_option("FILE", arguments.files, "The .uz2 and .uz files"))->required();
    Unguard(unpack->add_option("--to", arguments.unpackFolder, "Folder to unpack into"))
        ->type_name("FOLDER")
        ->required();
    AddOverwriteOption(*unpack, arguments.request.overwrite);

    install->add_flag("--with-deps", arguments.request.withDeps,
                      "Also install every cached package the files need that the game does not "
                      "have; what the game has is never replaced");

    // What the packages' own headers say.
    CLI::App* info = AddReadingCommand(
        app, "info",
        "Show each cached package's version, GUID, generations and the packages it needs, and a "
        "map's title, author, players and screenshot or a texture package's textures",
        "Write JSON: {\"packages\": [{name, stored, purge, overdue, kind, version, licensee, guid, "
        "generations, imports, title, author, players, gametype, screenshot, textures, "
        "texturelist, problem}]}",
        arguments);
    AddPackageNames(*info, arguments);

    CLI::App* preview = app.add_subcommand(
        "preview",
        "Write a PNG of each cached package into a folder (made when missing): a map's "
        "screenshot, or a contact sheet of another package's first textures");
    AddGameOption(*preview, arguments);
    AddPackageNames(*preview, arguments);
    Unguard(preview->add_option("--to", arguments.pictureFolder, "Folder to write the PNGs into"))
        ->type_name("FOLDER")
        ->required();
    AddOverwriteOption(*preview, arguments.request.overwrite);

    CLI::App* check = AddReadingCommand(
        app, "check",
        "Check every cached file of a package's kind: a package, whole, and stored under its own "
        "GUID",
        "Write JSON: {\"game\", \"gameFolder\", \"entries\": [{name, stored, kind, problem}]}",
        arguments);

    CLI::App* deps = AddReadingCommand(
        app, "deps", "List the packages a cached package needs, and where each is found",
        "Write JSON: {\"packages\": [{name, pattern, needs: [{package, found, file, problem}]}]}",
        arguments);
    AddPackageNames(*deps, arguments);

    try {
        std::vector<std::string> args = GuardedArguments(argc, argv);
        RefuseUnknownCommand(app, args);
        app.parse(args);
        if ((install->parsed() || exportCommand->parsed()) && !arguments.request.all &&
            arguments.request.names.empty()) {
            throw CLI::ValidationError("give --all or at least one NAME");
        }
        // `export 'DM-*' --all` would make a folder named DM-*: a NAME given first, most likely.
        if (exportCommand->parsed() && !EntryExists(arguments.target) &&
            arguments.target.find_first_of("*?[") != std::string::npos) {
            const bool archive =
                arguments.packAs && arguments.packAs->layout == formats::ExportLayout::OneArchive;
            RefuseValue(std::string("TARGET comes first: the ") +
                        (archive ? "archive to write" : "folder to export into") + ", not " +
                        arguments.target);
        }
    } catch (const CLI::ParseError& error) {
        // Help goes to standard output with status 0; every other parse error is a usage error.
        exitStatus = app.exit(error) == 0 ? kExitSuccess : kExitUsage;
        return std::nullopt;
    }

    if (atRiskOption->count() > 0) {
        arguments.atRiskDays = atRisk.empty() || atRisk.front().empty() ? kPurgeWarningDays
                                                                        : std::stoi(atRisk.front());
    }
    arguments.command = where->parsed()     ? Command::Where
                        : list->parsed()    ? Command::List
                        : install->parsed() ? Command::Install
                                            : Command::Export;
    if (info->parsed())
        arguments.command = Command::Info;
    if (check->parsed())
        arguments.command = Command::Check;
    if (deps->parsed())
        arguments.command = Command::Deps;
    if (unpack->parsed())
        arguments.command = Command::Unpack;
    if (preview->parsed())
        arguments.command = Command::Preview;
    return arguments;
}

}  // namespace varnhold
