#include "core/uAplicativo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString PastaAplicativo;
IniFile *ConfigIni = nullptr;

QColor CorAzulClaro, CorAzul, CorAzulEscuro, CorVermelhoClaro, CorVermelho, CorVermelhoEscuro, CorCianoClaro, CorCiano,
    CorCianoEscuro, CorAmareloClaro, CorAmarelo, CorAmareloEscuro, CorCinzaClaro, CorCinza, CorCinzaEscuro,
    CorCinzaGelo, CorPrata, CorArdosia, CorLaranjaClaro, CorLaranja, CorLaranjaEscuro, CorBranca;

void DefinePaletaDeCores() {
  CorAzulClaro = QColor(147, 201, 255);
  CorAzul = QColor(0, 128, 255);
  CorAzulEscuro = QColor(0, 84, 168);
  CorVermelhoClaro = QColor(255, 147, 147);
  CorVermelho = QColor(255, 0, 0);
  CorVermelhoEscuro = QColor(185, 0, 0);
  CorCianoClaro = QColor(0, 215, 215);
  CorCiano = QColor(0, 128, 128);
  CorCianoEscuro = QColor(0, 113, 113);
  CorAmareloClaro = QColor(255, 255, 174);
  CorAmarelo = QColor(255, 255, 0);
  CorAmareloEscuro = QColor(198, 198, 0);
  CorCinzaClaro = QColor(216, 216, 216);
  CorCinza = QColor(128, 128, 128);
  CorCinzaEscuro = QColor(107, 107, 107);
  CorCinzaGelo = QColor(210, 210, 210);
  CorPrata = QColor(192, 192, 192);
  CorArdosia = QColor(111, 119, 123);
  CorLaranjaClaro = QColor(255, 202, 136);
  CorLaranja = QColor(255, 140, 0);
  CorLaranjaEscuro = QColor(210, 116, 0);
  CorBranca = QColor(255, 255, 255);
}

QString ResolvePastaAplicativo(const QString &pastaExecutavel) {
  QFileInfo exe(pastaExecutavel);
  // Probe by writing: permission bits alone say little on shared folders.
  if (exe.isDir()) {
    QFile teste(QDir(pastaExecutavel).filePath(QStringLiteral(".voke_escrita")));
    if (teste.open(QIODevice::WriteOnly)) {
      teste.close();
      teste.remove();
      return QDir(pastaExecutavel).absolutePath() + u'/';
    }
  }
  QString dados = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (dados.isEmpty())
    dados = QDir::home().filePath(QStringLiteral(".voke"));
  QDir().mkpath(dados);
  return QDir(dados).absolutePath() + u'/';
}
