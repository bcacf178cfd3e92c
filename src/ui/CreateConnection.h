#pragma once

#include "ui/EditConnectionName.h"

// The name of a new connection: the name dialog with the texts of the new-connection wizard. The save
// creates the connection.
class CreateConnection : public EditConnectionName
{
    Q_OBJECT

public:
    CreateConnection(const QString& proposedName, PageContext::TextSave create, QWidget* parent = nullptr);
};
