#pragma once

#include "engine/SampleLoader.h"

#include <QString>

class AppSettings;

// What a sample load gives the field editor: the new sample page (empty when no message was found),
// the page to show (the sample page or the not-found page) and the loader's failure, if any, as plain
// text and caption.
struct SamplePages
{
    QString samplePage;
    QString shownPage;
    QString errorText;
    QString errorCaption;
};

// Loads the newest message the connection's filter takes from its account's mailbox and builds the pages;
// runs on a worker thread. The document's .eml path is the one a copy made today would have, or none
// when the connection keeps no copies. Nothing on the server changes.
SamplePages LoadSamplePages(const AppSettings& settings, int connectionId, const SampleLoadControl& control);
