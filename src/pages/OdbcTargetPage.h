#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The installed drivers as the target page lists them: each name escaped and followed by "; ", in the
// driver manager's order; "<li>ERROR</li>" when the list could not be read.
QString ListOdbcDrivers(const std::optional<QStringList>& drivers);

// The target choice page of the target dialog (template 178) with the drivers given.
QString BuildOdbcTargetPage(const std::optional<QStringList>& drivers);
