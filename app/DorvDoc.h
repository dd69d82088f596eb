#pragma once

#include <QObject>

/** \brief The document: holds no data (the project lives in the global data block and the view). */
class CDorvDoc : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
