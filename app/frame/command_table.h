#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "editor/vocabulary/command.h"

namespace varnelo {

/// What a command does and how its menu items and buttons look.
struct CommandHandler {
    std::function<void(Command)> run;
    /// Always enabled without one. A grey toolbar button and a key still send their command, so `run` makes its own
    /// checks and tells the user why it cannot act.
    std::function<bool(Command)> enabled = {};
    /// Without one the check mark is left alone.
    std::function<bool(Command)> checked = {};
};

/// The commands of the main window. Each job adds its own:
///
///     commands.Add(Command::Print, [this] { Print(); }).EnabledWhen([this] { return tabs_.Active() != nullptr; });
///     commands.AddRun(Command::FirstExample, Command::LastExample, [this](int index) { OpenExample(index); });
class CommandTable {
public:
    using Test = std::function<bool()>;

    /// What Add answers, for attaching the tests.
    class Entry {
    public:
        Entry(CommandHandler& handler, Command first) : handler_(handler), first_(first) {}

        Entry& EnabledWhen(Test test);
        Entry& CheckedWhen(Test test);
        /// For a run: the test gets the command's place in it.
        Entry& EnabledAt(std::function<bool(int index)> test);
        Entry& CheckedAt(std::function<bool(int index)> test);

    private:
        CommandHandler& handler_;
        Command first_;
    };

    // A command that is added again gets the new handler.

    Entry Add(Command command, std::function<void()> run) { return Add({command}, std::move(run)); }
    /// Several commands that do the same.
    Entry Add(std::initializer_list<Command> commands, std::function<void()> run);
    /// Both ends are included.
    Entry AddRun(Command first, Command last, std::function<void(int index)> run);

    bool Has(Command command) const { return handlers_.contains(command); }
    /// False for a command that nobody added.
    bool Run(Command command) const;
    bool IsEnabled(Command command) const;
    /// Nothing for a command that carries no check mark.
    std::optional<bool> IsChecked(Command command) const;
    std::vector<Command> All() const;

private:
    CommandHandler& Store(const std::vector<Command>& commands, CommandHandler handler);

    std::map<Command, std::shared_ptr<CommandHandler>> handlers_;
};

/// Both ends are included.
std::vector<Command> CommandsFrom(Command first, Command last);

}  // namespace varnelo
