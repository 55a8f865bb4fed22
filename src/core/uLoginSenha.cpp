#include "core/uLoginSenha.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uFunString.h"
#include "core/uLoginRegras.h"
#include "core/uPerfis.h"

#include <QGuiApplication>
#include <QLabel>

#include <dlfcn.h>

namespace {
QString RotuloDe(QWidget *objeto) {
  if (auto *e = qobject_cast<TLabeledEdit *>(objeto))
    return e->EditLabel()->text();
  return QString();
}

int &EstadoFixo() {
  static int estado = -1;
  return estado;
}
} // namespace

QString ValidaFormatoSenha(const QString &senha, QWidget *Objeto) {
  return ValidaFormatoSenha(senha, RotuloDe(Objeto));
}

QString TabelaDoPerfil(int perfil) {
  const Perfil *p = PerfilDoCodigo(perfil);
  return p ? QStringLiteral("VAZORO.") + p->tabela : QString();
}

QDateTime NovaValidadeDaSenha(const QDateTime &dataServidor) { return dataServidor.addMonths(12); }

QString SqlAtualizaSenha(int perfil, const QString &novaSenha, const QDateTime &novaValidade,
                         const QString &identificador, const QString &tcrInterventora) {
  const Perfil *p = PerfilDoCodigo(perfil);
  if (!p)
    return QString();
  const QString cabeca = QStringLiteral("UPDATE VazORO.") + p->tabela + QStringLiteral(" SET  SN_ACESSO          = ");
  QString onde =
      QStringLiteral(" WHERE ") + p->colunaChave.leftJustified(13) + QStringLiteral("= ") + QuotedStr(identificador);
  // A technician may work for several companies: only his row of the current one.
  if (p->codigo == perfilTecnico)
    onde += QStringLiteral("   AND CD_TCR_INTERVENTORA = ") + QuotedStr(tcrInterventora);
  return cabeca + QuotedStr(CriptografaTexto(QStringLiteral("C"), novaSenha)) + u',' +
         QStringLiteral(" FL_ACESSO_INICIAL  = ") + QuotedStr(QStringLiteral("N")) + u',' +
         QStringLiteral(" DT_ACESSO_VALIDADE = TO_DATE(") +
         QuotedStr(novaValidade.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))) + QStringLiteral(", ") +
         QuotedStr(QStringLiteral("dd/mm/yyyy hh24:mi:ss")) + u')' + onde;
}

void DefineEstadoCapsLockParaTestes(int estado) { EstadoFixo() = estado; }

bool CapsLockAtivado() {
  if (EstadoFixo() >= 0)
    return EstadoFixo() == 1;
#if QT_CONFIG(xcb)
  // The X server keeps the indicator; asked through Xlib, loaded only when
  // the program runs on X11 so that no other platform needs the library.
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display())
    return false;
  using IndicatorState = int (*)(void *, unsigned int, unsigned int *);
  static IndicatorState estadoDosIndicadores = [] {
    void *lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    return lib ? reinterpret_cast<IndicatorState>(dlsym(lib, "XkbGetIndicatorState")) : nullptr;
  }();
  if (!estadoDosIndicadores)
    return false;
  unsigned int estado = 0;
  constexpr unsigned int kXkbUseCoreKbd = 0x0100;
  if (estadoDosIndicadores(x11->display(), kXkbUseCoreKbd, &estado) != 0)
    return false;
  return (estado & 1u) != 0; // the first indicator is Caps Lock
#else
  return false;
#endif
}
