#pragma once

class PageCommandTable;

// The commands of the message-log page (emlreload to emllocate) and those that lead to it from the
// connections page and the connection editor (reportconnect, reporteditcon, editconresetmsg).
void AddMessageLogPageCommands(PageCommandTable& table);
