/*
 * Supplies the new-connection texts, and the name dialog does the rest.
 */
#include "ui/CreateConnection.h"

CreateConnection::CreateConnection(const QString& proposedName, PageContext::TextSave create, QWidget* parent)
    : EditConnectionName(Texts{172, 173, 174, 175, 176, 177}, proposedName, std::move(create), parent)
{
}
