#pragma once

#include <QWidget>

namespace kuv {

// The window shown while the server starts: a picture and "KUV LOADING".
class frmLoading : public QWidget
{
    Q_OBJECT
public:
    explicit frmLoading(QWidget *parent = nullptr);
};

} // namespace kuv
