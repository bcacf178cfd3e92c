#pragma once

// A page of the main window: one of the four menu pages or the editor of one connection.
struct PageRef
{
    enum class Kind { Settings, Accounts, Connections, ConnectionEditor, MessageLog };

    Kind kind = Kind::Connections;
    int connectionId = -1;  // the editor's connection; -1 for every other page

    static PageRef settings() { return {Kind::Settings}; }
    static PageRef accounts() { return {Kind::Accounts}; }
    static PageRef connections() { return {Kind::Connections}; }
    static PageRef connectionEditor(int id) { return {Kind::ConnectionEditor, id}; }
    static PageRef messageLog() { return {Kind::MessageLog}; }

    friend bool operator==(const PageRef&, const PageRef&) = default;
};
