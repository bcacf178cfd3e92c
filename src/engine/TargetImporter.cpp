#include "engine/TargetImporter.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "db/ConnectString.h"
#include "db/ConnectionStringMask.h"
#include "engine/FieldValues.h"
#include "engine/MessageParts.h"
#include "engine/RecordInserter.h"
#include "engine/TableColumns.h"
#include "engine/ValuePrep.h"
#include "store/MessageTextHelpers.h"

#include <QStringList>

TargetImporter::TargetImporter(TargetSettings target, OdbcConnectOptions options)
    : m_target(std::move(target)), m_options(options)
{
}

TargetImporter::~TargetImporter()
{
    closeTarget();
}

void TargetImporter::closeTarget()
{
    m_insert.reset();
    m_buffers.clear();  // the statement handle goes before its connection
    m_connection.close();
    m_heldRows = 0;  // an open transaction ends with its connection
}

Status TargetImporter::openTarget()
{
    if (const Status opened = m_connection.open(WithExistingSqliteFile(m_target.connectString), m_options); !opened)
        return opened;
    return m_connection.setAutoCommit(false);
}

void TargetImporter::ReloadColumns(const AppSettings& settings)
{
    const QString fields = ReadTableColumns(settings, m_target.connectString, m_target.table, m_target.storedFields);
    // Each message starts from the stored map when the columns cannot be read.
    m_target.fields.Load(fields.isEmpty() ? m_target.storedFields : fields);
    m_insert.reset();
}

Status TargetImporter::prepareInsert()
{
    if (m_insert)
        return Status::success();
    QStringList columns;
    m_paramNumbers.assign(m_target.fields.m_fields.size(), 0);
    for (size_t i = 0; i < m_target.fields.m_fields.size(); ++i) {
        const FieldMapEntry& field = m_target.fields.m_fields[i];
        if (!FieldTakesPart(field))
            continue;
        columns << field.column.name;
        m_paramNumbers[i] = static_cast<uint32_t>(columns.size());
    }
    m_insertSql = BuildInsertSql(m_connection.identifierQuoteChar(), m_target.table, columns);
    auto statement = std::make_unique<OdbcStatement>(m_connection);
    if (const Status status = statement->prepare(m_insertSql); !status)
        return status;
    m_insert = std::move(statement);
    return Status::success();
}

bool TargetImporter::InsertRecord(const FieldValues& values, const MessageParts& parts)
{
    if (!m_connection.isOpen()) {
        if (const Status opened = openTarget(); !opened) {
            appSettings().AddLogLine(lang(1437) + QLatin1Char(' ') + MaskConnectionPasswords(m_target.connectString));
            m_timedOut = m_connection.timedOut();
            closeTarget();
            return false;
        }
    }
    Status status = prepareInsert();
    if (status.ok()) {
        m_insert->resetParameters();
        m_buffers = PrepareValues(m_target.fields, values.values, parts);
        BindParameters(*m_insert, m_target.fields, m_paramNumbers, m_buffers, parts);
        status = insertHeld();
        if (status.ok())
            return true;
    }
    appSettings().AddLogLine(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(status.error())
                             + QStringLiteral(" SQL: ") + m_insertSql);
    m_timedOut = m_connection.timedOut();
    return false;
}

Status TargetImporter::insertHeld()
{
    const Status inserted = m_insert->execute();
    if (inserted.ok()) {
        ++m_heldRows;
        return inserted;
    }
    // A failed INSERT may mean a broken connection, and a driver may roll back the whole transaction:
    // the held rows go with it, and the next message opens a fresh connection.
    closeTarget();
    return inserted;
}

Status TargetImporter::commitRows()
{
    if (m_heldRows == 0)
        return Status::success();
    // An explicit commit: an INSERT cut off from a frozen server is rolled back when the server resumes,
    // so only a commit in flight leaves its outcome open.
    const Status committed = m_connection.commit();
    m_heldRows = 0;
    if (!committed) {
        m_timedOut = m_connection.timedOut();
        closeTarget();
    }
    return committed;
}

void TargetImporter::discardRows()
{
    if (m_heldRows > 0 && !m_connection.rollback().ok())
        closeTarget();
    m_heldRows = 0;
}
