#include "server/console/frmloading.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kuv {

frmLoading::frmLoading(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLoading"));
    setStyleSheet(QStringLiteral("#frmLoading { background: #1d3557; } QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(QStringLiteral("KUV"), this);
    picture->setObjectName(QStringLiteral("picLogo"));
    QFont logoFont = picture->font();
    logoFont.setPointSize(48);
    logoFont.setBold(true);
    picture->setFont(logoFont);
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto *caption = new QLabel(QStringLiteral("KUV LOADING"), this);
    caption->setObjectName(QStringLiteral("lblLoading"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    resize(360, 220);
}

} // namespace kuv
