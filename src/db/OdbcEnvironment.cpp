/*
 * Keeps one ODBC 3 environment handle for the process in a function-local static, so it is built
 * on the first call of instance() and destroyed at program exit. The constructor leaves m_env null
 * when allocation or setting the version fails, and dataSources then returns an empty list.
 */
#include "db/OdbcEnvironment.h"

#include "db/OdbcText.h"

OdbcEnvironment& OdbcEnvironment::instance()
{
    static OdbcEnvironment environment;
    return environment;
}

OdbcEnvironment::OdbcEnvironment()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!odbctext::succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    // The ODBC version attribute has to be set before connections are allocated on the
    // environment, so a handle that refuses it is freed rather than kept.
    if (!odbctext::succeeded(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return;
    }
    m_env = env;
}

OdbcEnvironment::~OdbcEnvironment()
{
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

std::vector<OdbcDataSource> OdbcEnvironment::dataSources() const
{
    std::vector<OdbcDataSource> sources;
    if (!m_env)
        return sources;
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[1024];
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST starts the walk and SQL_FETCH_NEXT continues it; the loop ends at the first
    // return odbctext::succeeded rejects, which is how the end of the list shows.
    for (;;) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN rc = SQLDataSourcesW(m_env, direction, name, SQL_MAX_DSN_LENGTH + 1, &nameLength,
                                             description, 1024, &descriptionLength);
        if (!odbctext::succeeded(rc))
            break;
        sources.push_back({odbctext::fromWideNul(name, SQL_MAX_DSN_LENGTH + 1),
                           odbctext::fromWideNul(description, 1024)});
        direction = SQL_FETCH_NEXT;
    }
    return sources;
}
