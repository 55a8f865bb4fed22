// "Converter" on 200 fiscal-memory files through the repo's stand-in for a
// maker's library (every file converts, code 0), one converter process per
// file as the window runs it: the pace, and the window repainting between
// files.
#include "Bench.h"
#include "admin/uConsultaArquivosMF.h"
#include "admin/uConversaoMF.h"
#include "core/uAplicativo.h"
#include "core/uLoginState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StatusLine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

constexpr int kArquivos = 200;

// Counts the status line's paints: each one is a repaint the user saw.
class ContaPinturas : public QObject {
 public:
  int pinturas = 0;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint)
      ++pinturas;
    return QObject::eventFilter(o, e);
  }
};

} // namespace

VOKE_BENCH(conversao_mf) {
  QTemporaryDir tmp;
  const QString app = tmp.path() + QStringLiteral("/app/");
  const QString dlls = app + QStringLiteral("Dlls/ZPM/");
  QDir().mkpath(dlls);
  QDir().mkpath(tmp.path() + QStringLiteral("/arquivos"));
  if (!QFile::copy(QStringLiteral(VOKE_BINARY_DIR "/libvoke-mfplugin-teste.so"), dlls + QStringLiteral("DLLeECFc.so"))) {
    benchReport("test library installed", 0, "", "yes", false);
    return;
  }
  QStringList arquivos;
  for (int i = 0; i < kArquivos; ++i) {
    const QString caminho =
        tmp.path() + QStringLiteral("/arquivos/ZP03%1_20250101_101010.MF").arg(i, 8, 10, QLatin1Char('0'));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write("RC=0\r\nE01 MEMORIA FISCAL\r\n");
    arquivos << caminho;
  }
  PastaAplicativo = app;
  ConversorMF::Programa = QStringLiteral(VOKE_BINARY_DIR "/voke-mfconv");
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.CodigoPerfil = 2;
  UsuarioLogado.Departamento = QStringLiteral("KOVAN");
  ScriptedDialogs dialogs;
  dialogs.onUnexpected = [](const QString &t) { printf("  unexpected box: %s\n", qPrintable(t)); };
  {
    TfConsultaArquivosMF form;
    form.show();
    QApplication::processEvents();
    ContaPinturas contador;
    form.stMensagens->installEventFilter(&contador);
    dialogs.files(arquivos, QStringLiteral("Converter"));
    QElapsedTimer relogio;
    relogio.start();
    form.tbConverterClick();
    const double segundos = relogio.nsecsElapsed() / 1e9;
    const QStringList linhas = form.RichEdit1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    const bool todos = linhas.size() == kArquivos && linhas.filter(QStringLiteral("0 - Retorno OK")).size() == kArquivos;
    if (!todos)
      printf("  %lld of %d files converted\n", qlonglong(linhas.filter(QStringLiteral("0 - Retorno OK")).size()),
             kArquivos);
    benchReport("200 files, one converter process each: pace", kArquivos / segundos, "files/s", ">= 20",
                todos && kArquivos / segundos >= 20);
    benchReport("status line repaints per file", double(contador.pinturas) / kArquivos, "", ">= 1",
                contador.pinturas >= kArquivos);
    form.stMensagens->removeEventFilter(&contador);
  }
  ConversorMF::Programa.clear();
  UsuarioLogado = TUsuarioLogado();
  PastaAplicativo.clear();
}
