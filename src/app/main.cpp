// voke: start-up only.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QLabel splash(QStringLiteral("VOKe " VOKE_VERSION));
  splash.setObjectName(QStringLiteral("lbSplash"));
  splash.resize(320, 120);
  splash.show();
  return app.exec();
}
