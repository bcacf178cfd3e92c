#pragma once

#include "support/TempHome.h"

#include <QString>

#include <gtest/gtest.h>

// A fresh configuration database in a temporary data folder, opened through the start-up path on the
// process-wide connection; closed and forgotten again afterwards.
class ConfigDbFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString dataFolder() const { return m_dataFolder; }

    TempHome m_home;
    QString m_dataFolder;
};
