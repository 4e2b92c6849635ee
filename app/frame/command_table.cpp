/*
 * Keeps the handlers of commands, runs them, and answers whether a command is enabled or checked.
 * Add and AddRun store one shared handler under several commands and return an Entry, through
 * which tests are attached afterwards; the commands all see those tests because they share the
 * handler.
 */
#include "app/frame/command_table.h"

namespace varnelo {

CommandTable::Entry& CommandTable::Entry::EnabledWhen(Test test) {
    return EnabledAt([test = std::move(test)](int) { return test(); });
}

CommandTable::Entry& CommandTable::Entry::CheckedWhen(Test test) {
    return CheckedAt([test = std::move(test)](int) { return test(); });
}

CommandTable::Entry& CommandTable::Entry::EnabledAt(std::function<bool(int)> test) {
    // The base is copied into the lambda, which outlives the Entry. In a run that starts at 40,
    // command 42 is tested with index 2.
    handler_.enabled = [test = std::move(test), first = first_](Command id) { return test(CommandIndex(id, first)); };
    return *this;
}

CommandTable::Entry& CommandTable::Entry::CheckedAt(std::function<bool(int)> test) {
    handler_.checked = [test = std::move(test), first = first_](Command id) { return test(CommandIndex(id, first)); };
    return *this;
}

CommandTable::Entry CommandTable::Add(std::initializer_list<Command> commands, std::function<void()> run) {
    // The list must not be empty, since its first command is the base for the indices.
    return {Store(commands, {[run = std::move(run)](Command) { run(); }}), *commands.begin()};
}

CommandTable::Entry CommandTable::AddRun(Command first, Command last, std::function<void(int)> run) {
    const auto runIndex = [run = std::move(run), first](Command command) { run(CommandIndex(command, first)); };
    return {Store(CommandsFrom(first, last), {runIndex}), first};
}

CommandHandler& CommandTable::Store(const std::vector<Command>& commands, CommandHandler handler) {
    const auto shared = std::make_shared<CommandHandler>(std::move(handler));
    // A command that was registered before gets the new handler in place of its old one.
    for (const Command command : commands) handlers_[command] = shared;
    return *shared;
}

bool CommandTable::Run(Command command) const {
    // The enabled test is not consulted here; false means that no handler is stored.
    if (!Has(command)) return false;
    handlers_.at(command)->run(command);
    return true;
}

bool CommandTable::IsEnabled(Command command) const {
    const auto found = handlers_.find(command);
    // Unknown commands and those without a test count as enabled.
    return found == handlers_.end() || !found->second->enabled || found->second->enabled(command);
}

std::optional<bool> CommandTable::IsChecked(Command command) const {
    const auto found = handlers_.find(command);
    // Empty means that the command has no check state, which differs from unchecked.
    if (found == handlers_.end() || !found->second->checked) return std::nullopt;
    return found->second->checked(command);
}

std::vector<Command> CommandTable::All() const {
    std::vector<Command> commands;
    for (const auto& [command, handler] : handlers_) commands.push_back(command);
    return commands;
}

std::vector<Command> CommandsFrom(Command first, Command last) {
    std::vector<Command> commands;
    for (Command command = first; command <= last; command = CommandAt(command, 1)) commands.push_back(command);
    return commands;
}

}  // namespace varnelo
