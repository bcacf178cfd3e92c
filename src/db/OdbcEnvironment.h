#pragma once

#include "base/Result.h"

#include <QString>

#include <vector>

// A data source the driver manager knows (user and system DSNs).
struct OdbcDataSource
{
    QString name;
    QString description;
};

// The process-wide ODBC 3 environment handle; made on first use, freed at exit.
class OdbcEnvironment
{
public:
    static OdbcEnvironment& instance();

    // The SQLHENV, or null when the driver manager could not make one.
    void* handle() const { return m_env; }
    bool isValid() const { return m_env != nullptr; }

    // Every data source name of the driver manager, in its order, with its driver as the description.
    std::vector<OdbcDataSource> dataSources() const;

    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

private:
    OdbcEnvironment();
    ~OdbcEnvironment();

    void* m_env = nullptr;
};
