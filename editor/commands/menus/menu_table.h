#pragma once

#include <vector>

#include "editor/vocabulary/command.h"
#include "vesk/window/menu.h"

// For putting a menu table together from pieces.

namespace varnelo::menu_table {

/// A piece of a menu table, made of single records and other pieces.
struct Items : std::vector<MenuRecord> {
    Items() = default;
    Items(std::vector<MenuRecord> records) : vector(std::move(records)) {}
    Items(const MenuRecord& record) : vector{record} {}
    Items(Command command, const wchar_t* text) : Items(MenuRecord{command, text}) {}
    template <size_t Count>
    Items(const MenuRecord (&table)[Count]) : vector(table, table + Count) {}
};

inline Items List(std::initializer_list<Items> pieces) {
    Items all;
    for (const Items& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

inline Items Menu(const wchar_t* title, std::initializer_list<Items> pieces) {
    return List({BeginSubmenu(title), List(pieces), EndSubmenu});
}

/// Consecutive commands.
inline Items Run(Command first, std::initializer_list<const wchar_t*> texts) {
    Items items;
    for (const wchar_t* text : texts) items.push_back({CommandAt(first, static_cast<int>(items.size())), text});
    return items;
}

}  // namespace varnelo::menu_table
