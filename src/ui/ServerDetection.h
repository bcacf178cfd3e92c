#pragma once

#include "mail/HostCheck.h"
#include "store/AccountRecords.h"

#include <QString>

// The address check of the detection dialog: an "@" with at least one character before it, a "." from
// the second character on, no control characters (a line break would end a protocol line), at most 255
// characters.
bool IsAcceptableAddress(const QString& address);

// The domain the probes use: the lower-cased text after the first "@" when at least two characters
// follow it, with the domain alias applied; else empty.
QString ProbeDomain(const QString& address);

// The incoming server of an address: the provider table first (every matching row sets the server, a
// later match replaces an earlier one, a final row ends the search), else the IMAP names and then the
// POP3 names of the domain, in their order, through hostExists; the first that exists wins. Without a hit
// the server is empty with IMAP over TLS and port 993. The address is kept as given. Runs off the GUI
// thread: it touches nothing but its arguments. Once stop is raised no further name is tried.
NewAccount DetectServer(const QString& address, const HostExistsCheck& hostExists, const StopFlag& stop);

// The probe names of a domain in the order DetectServer tries them (IMAP names first).
QStringList ProbeHostNames(const QString& domain);
