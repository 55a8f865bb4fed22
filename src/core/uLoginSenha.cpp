#include "core/uLoginSenha.h"

#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uFunString.h"

#include <QGuiApplication>
#include <QLabel>

#include <dlfcn.h>

namespace {
QString RotuloDe(QWidget *objeto) {
  if (auto *e = qobject_cast<TLabeledEdit *>(objeto))
    return e->EditLabel()->text();
  return QString();
}

bool ContemAlgumDe(const QString &texto, const QString &caracteres) {
  for (QChar c : texto)
    if (caracteres.contains(c))
      return true;
  return false;
}

int &EstadoFixo() {
  static int estado = -1;
  return estado;
}
} // namespace

QString ValidaFormatoSenha(const QString &senha, QWidget *Objeto) {
  const QString rotulo = RotuloDe(Objeto);
  if (EstaEmBranco(senha))
    return rotulo + QStringLiteral(" não informada") + u'\n';
  if (senha.size() < 8 || senha.size() > 12)
    return rotulo + QStringLiteral(": esperado um tamanho entre 8 e 12 caracteres") + u'\n';
  QString r;
  const QString digitos = QStringLiteral("0123456789");
  const QString maiusculas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const QString minusculas = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  if (!ContemAlgumDe(senha, digitos))
    r += QStringLiteral("Senha deve conter pelo menos um dos dígitos ") + digitos + u'\n';
  if (!ContemAlgumDe(senha, maiusculas))
    r += QStringLiteral("Senha deve conter pelo menos um dos caracteres ") + maiusculas + u'\n';
  if (!ContemAlgumDe(senha, minusculas))
    r += QStringLiteral("Senha deve conter pelo menos um dos caracteres ") + minusculas + u'\n';
  return r;
}

QString TabelaDoPerfil(int perfil) {
  switch (perfil) {
  case 0:
    return QStringLiteral("VAZORO.TBEMPRESA_INTERVENTORA");
  case 1:
    return QStringLiteral("VAZORO.TBTECNICO_INTERVENTOR");
  case 2:
    return QStringLiteral("VAZORO.TBVOK_USUARIOS_QAL");
  case 3:
    return QStringLiteral("VAZORO.TBVOK_FABRICANTE");
  case 4:
    return QStringLiteral("VAZORO.TBVOK_FABRICANTE_LACRE");
  case 5:
    return QStringLiteral("VAZORO.TBEMPRESA_DESENVOLVEDORA");
  default:
    return QString();
  }
}

QDateTime NovaValidadeDaSenha(const QDateTime &dataServidor) { return dataServidor.addMonths(12); }

QString SqlAtualizaSenha(int perfil, const QString &novaSenha, const QDateTime &novaValidade,
                         const QString &identificador, const QString &tcrInterventora) {
  QString cabeca;
  QString onde;
  switch (perfil) {
  case 0:
    cabeca = QStringLiteral("UPDATE VazORO.TBEMPRESA_INTERVENTORA SET  SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_IE        = ") + QuotedStr(identificador);
    break;
  case 1:
    cabeca = QStringLiteral("UPDATE VazORO.TBTECNICO_INTERVENTOR SET  SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_CPF       = ") + QuotedStr(identificador) +
           QStringLiteral("   AND CD_TCR_INTERVENTORA = ") + QuotedStr(tcrInterventora);
    break;
  case 2:
    cabeca = QStringLiteral("UPDATE VazORO.TBVOK_USUARIOS_QAL SET SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_NIRT      = ") + QuotedStr(identificador);
    break;
  case 3:
    cabeca = QStringLiteral("UPDATE VazORO.TBVOK_FABRICANTE SET SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_CNPJ      = ") + QuotedStr(identificador);
    break;
  case 4:
    cabeca = QStringLiteral("UPDATE VazORO.TBVOK_FABRICANTE_LACRE SET SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_CNPJ      = ") + QuotedStr(identificador);
    break;
  case 5:
    cabeca = QStringLiteral("UPDATE VazORO.TBEMPRESA_DESENVOLVEDORA SET SN_ACESSO          = ");
    onde = QStringLiteral(" WHERE CD_CNPJ      = ") + QuotedStr(identificador);
    break;
  default:
    return QString();
  }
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
