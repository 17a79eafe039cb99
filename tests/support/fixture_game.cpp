// Fixture games and what they write on both systems.
#include "tests/support/fixture_game.h"

#include <cstdlib>

#include "game/game_folder.h"
#include "tests/support/temp_folder.h"

namespace varnhold::test {

const GameDescription& UnrealTournament() {
    const GameDescription* game = FindGame("Unreal Tournament");
    // A null from FindGame ends the process at once, since every helper below dereferences this
    // row.
    if (game == nullptr)
        std::abort();  // the fixtures mean nothing without it
    return *game;
}

const ContentRouting& UnrealTournamentRouting() {
    // Built once from the row's routes on the first call and shared by every later caller, so the
    // returned reference stays valid for the rest of the program.
    static const ContentRouting routing(UnrealTournament().routes);
    return routing;
}

StoredFileNaming UnrealTournamentNaming() {
    return StoredFileNaming{std::string(UnrealTournament().cacheExtension),
                            UnrealTournament().numberedIndexKeys};
}

std::optional<std::string> LocatedGameFolder() {
    std::optional<FoundGame> found = LocateGame();
    if (!found)
        return std::nullopt;
    // Moves the folder string out of the local optional, which is dropped on return.
    return std::move(found->folder);
}

void WriteGameIni(const std::string& systemFolder, const std::string& name,
                  const std::vector<std::string>& lines) {
    // The given lines land inside [Core.System], between an [URL] section and an [Engine.Engine]
    // section whose Paths entry points at a decoy folder, so only that one section holds them.
    std::string text = "[URL]\r\nProtocol=unreal\r\nPort=7777\r\n\r\n[Core.System]\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    text += "\r\n[Engine.Engine]\r\nGameEngine=Engine.GameEngine\r\nPaths=../Decoy/*.unr\r\n";
    WriteFile(systemFolder + "/" + name, text);
}

void WriteNativeLog(const std::string& nativeHome, const std::string& gameFolder) {
    // Only the Base directory line varies: gameFolder followed by /System/.
    WriteFile(nativeHome + "/System/UnrealTournament.log",
              "Log: Log file open, 12/13/26 10:15:02\n"
              "Init: Name subsystem initialized\n"
              "Init: Detected: Linux 6.1.0-28-amd64\n"
              "Init: Version: 469d\n"
              "Init: Base directory: " +
                  gameFolder +
                  "/System/\n"
                  "Init: Character set: Unicode\n"
                  "Log: Bound to Engine.so\n");
}

}  // namespace varnhold::test
