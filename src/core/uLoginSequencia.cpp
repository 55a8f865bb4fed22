// The login itself: a press of Confirmar identifies the user by the length of
// the identifier, checks the row of the profile's user table, enforces the
// password rules, the initial-password replacement and the expiry, loads the
// user's data and shows the main window.
#include "core/SqlQuote.h"
#include "core/uControles.h"
#include "core/uDataModulo.h"
#include "core/uDefineInterventora.h"
#include "core/uFunString.h"
#include "core/uGridTools.h"
#include "core/uLogin.h"
#include "core/uLoginInterno.h"
#include "core/uLoginRegras.h"
#include "core/uLoginSenha.h"
#include "core/uLoginServicos.h"
#include "core/uLoginState.h"
#include "core/uPerfis.h"
#include "core/uPrincipal.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FiltroDaJanelaAtiva.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SystemServices.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

using namespace login;

namespace {
QWidget *TelaDeManutencao() { return JanelaDeNivelSuperior(QStringLiteral("fManutencao")); }

void Realca(QWidget *w, bool amarelo) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, amarelo ? QColor(255, 255, 0) : QApplication::palette().color(QPalette::Base));
  w->setPalette(p);
}

QString Texto(ClientDataSet *ds, const QString &campo) {
  const Field *f = ds->FindField(campo);
  return f ? f->AsString() : QString();
}
QString Texto(ClientDataSet *ds, const char *campo) { return Texto(ds, QString::fromLatin1(campo)); }

QDateTime DataHora(ClientDataSet *ds, const char *campo) {
  const Field *f = ds->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsDateTime() : QDateTime();
}

// The facts of the user's row the login's rules decide on.
LinhaDoUsuario LeLinhaDoUsuario(ClientDataSet *ds) {
  LinhaDoUsuario linha;
  linha.existe = !ds->IsEmpty();
  if (!linha.existe)
    return linha;
  const Field *situacao = ds->FindField(QStringLiteral("ID_SITUACAO"));
  linha.situacao = situacao && !situacao->IsNull() ? int(situacao->AsInteger()) : -1;
  linha.fim = DataHora(ds, "DT_FIM");
  linha.estadoAcesso = Texto(ds, "FL_ACESSO_INICIAL");
  linha.senhaCifrada = Texto(ds, "SN_ACESSO");
  linha.validade = DataHora(ds, "DT_ACESSO_VALIDADE");
  return linha;
}
} // namespace

// --- field behaviour -----------------------------------------------------------------

void TfLogin::LigaEventosDoLogin() {
  connect(labIdentificador, &QLineEdit::textChanged, this, [this] { labIdentificadorChange(); });
  // A choice made by the user, not the item set by the showing or the login.
  for (const QString &item : RadioPerfil->Items())
    if (QRadioButton *b = RadioPerfil->Button(int(RadioPerfil->Items().indexOf(item))))
      connect(b, &QRadioButton::clicked, this, [this] { RadioPerfilClick(); });
  for (QWidget *w : {static_cast<QWidget *>(labIdentificador), static_cast<QWidget *>(labSenha),
                     static_cast<QWidget *>(labNovaSenha), static_cast<QWidget *>(labConfirma)})
    w->installEventFilter(this);
  // The controls follow every key and click while the login is the window in
  // use; the main window over it, and every other, goes without the watch.
  vigia_ = new FiltroDaJanelaAtiva(this, [this](QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
      AtualizaEstadoDosControles();
      break;
    default:
      break;
    }
  });
}

bool TfLogin::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type tipo = event->type();
  if (watched == labIdentificador) {
    if (tipo == QEvent::MouseButtonPress)
      labIdentificadorClick();
    else if (tipo == QEvent::FocusIn)
      labIdentificadorEnter();
    else if (tipo == QEvent::FocusOut)
      labIdentificadorExit();
  } else if (watched == labSenha || watched == labNovaSenha || watched == labConfirma) {
    auto *campo = static_cast<TLabeledEdit *>(watched);
    if (JanelaAtiva()) {
      if (tipo == QEvent::MouseButtonPress && campo == labSenha)
        stMensagens->setText(QStringLiteral("Informe ") + labSenha->EditLabel()->text() +
                             QStringLiteral(" de 8 a 12 caracteres contidos nos intervalos: A..Z, a..z, 0..9"));
      if (tipo == QEvent::FocusIn) {
        Realca(campo, true);
        stMensagens->setText(campo == labSenha       ? QStringLiteral("Informe senha")
                             : campo == labNovaSenha ? QStringLiteral("Informe nova senha")
                                                     : QStringLiteral("Confirme nova senha"));
      }
    }
    if (tipo == QEvent::FocusOut)
      Realca(campo, false);
  }
  return QWidget::eventFilter(watched, event);
}

void TfLogin::AtualizaEstadoDosControles() {
  labSenha->setEnabled(labNovaSenha->isHidden());
  Panel3->setVisible(!rgSubTipoPerfil->isHidden());
  stCapsLock->setVisible(CapsLockAtivado());
}

void TfLogin::labIdentificadorChange() {
  const int tamanho = int(labIdentificador->text().size());
  const Perfil *p = PerfilPorTamanho(tamanho);
  const QString rotulo = p ? p->rotuloIdentificador : QStringLiteral("Informe identificador");
  labIdentificador->EditLabel()->setText(rotulo);
  const bool designado = EhUsuarioPrivilegiado(labIdentificador->text());
  if (QWidget *m = TelaDeManutencao())
    if (QWidget *bt = m->findChild<QWidget *>(QStringLiteral("btTodos")))
      bt->setVisible(designado);
  rgConexoes->setVisible(designado);
  rgSubTipoPerfil->setVisible(false);
  AtualizaEstadoDosControles();
}

void TfLogin::labIdentificadorClick() {
  stMensagens->setText(QStringLiteral("Informe identificador (IE interventor, CPF do Técnico ou NIRT do servidor)"));
}

void TfLogin::labIdentificadorEnter() {
  rgConexoes->setVisible(EhUsuarioPrivilegiado(labIdentificador->text()));
  Realca(labIdentificador, true);
  labSenha->setVisible(false);
  labSenha->clear();
  // A new password belongs to the identifier it was asked for: going back to
  // the identifier drops it, or the password field would stay disabled.
  labNovaSenha->setVisible(false);
  labNovaSenha->clear();
  labConfirma->setVisible(false);
  labConfirma->clear();
  AtualizaEstadoDosControles();
}

void TfLogin::labIdentificadorExit() {
  Realca(labIdentificador, false);
  if (fPrincipal)
    fPrincipal->stAmbiente->setVisible(false);
}

void TfLogin::RadioPerfilClick() {
  labIdentificador->EditLabel()->setText(QStringLiteral("Identificador de acesso"));
  setWindowTitle(kProduto + QStringLiteral(" - v") + VersaoPrograma);
  labIdentificador->setFocus();
}

// --- SQL of the company list -----------------------------------------------------------

QString TfLogin::GeraSql(int Tabela, const QString &Campo, const QString &Chave) {
  if (Tabela != 1)
    return QString();
  QString sql = QStringLiteral(
      "SELECT DECODE(FL_ACESSO_INICIAL, 'X', 'Indefinida', 'S', 'Gerada', 'N', 'Iniciada') FL_ACESSO_INICIAL, "
      "CD_TCR, NM_EMPRESA_INTERVENTORA, CD_CNPJ, CD_IE, DS_ENDERECO, DS_BAIRRO, DS_MUNICIPIO, CD_CEP, CD_UF, DS_FONE, "
      "DS_EMAIL, NM_RESPONSAVEL, ID_SITUACAO, "
      "DECODE(ID_SITUACAO, 1, 'Ativo', 2, 'Suspenso', 4, 'Cancelado', 5, 'Bloqueado', 6, 'Revogado') SITUACAO, "
      "DT_SITUACAO, SN_ACESSO, DT_ACESSO_VALIDADE, FL_BLOQUEIO_USR FROM VAZORO.TBEMPRESA_INTERVENTORA");
  if (!Chave.isEmpty())
    sql += QStringLiteral(" WHERE ") + SqlNome(Campo) + u'=' + QuotedStr(Chave);
  return sql + QStringLiteral(" ORDER BY NM_EMPRESA_INTERVENTORA");
}

// --- the company of a technician -----------------------------------------------------------

QString TfLogin::DefineInterventora() {
  // Whether or not the window is active at this moment: a technician never
  // reaches the password without a company of his own.
  if (UsuarioLogado.CodigoPerfil != perfilTecnico)
    return QString();
  const QString cpf = labIdentificador->text().trimmed();
  stMensagens->showMessage(QStringLiteral("Identificando empresa interventora vinculada ao técnico CPF: ") +
                           FormataCPF(cpf));
  LimpaClientDataSet(cdsTempo);
  // The companies' passwords are of no use here: they are not read.
  cdsTempo->CommandText =
      QStringLiteral("SELECT I.CD_IE,I.NM_EMPRESA_INTERVENTORA,I.CD_TCR FROM  VAZORO.TBTECNICO_INTERVENTOR T, "
                     "VAZORO.TBEMPRESA_INTERVENTORA I WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR   AND I.ID_SITUACAO=1   AND "
                     "T.DT_FIM IS NULL   AND T.CD_CPF=") +
      QuotedStr(cpf) + QStringLiteral(" ORDER BY I.NM_EMPRESA_INTERVENTORA");
  withConnection(spc, [this] { cdsTempo->Open(); });
  DefineTitulosDasColunas(cdsTempo);

  QString resultado;
  UsuarioLogado.TCRInterventora = QString();
  UsuarioLogado.NomeInterventora = QString();
  const int linhas = cdsTempo->RecordCount();
  if (linhas == 0) {
    resultado =
        QStringLiteral("Técnico CPF: ") + cpf + QStringLiteral(" sem empresa interventora ativamente credenciada");
  } else if (linhas == 1) {
    UsuarioLogado.TCRInterventora = Texto(cdsTempo, "CD_TCR");
    UsuarioLogado.NomeInterventora = Texto(cdsTempo, "NM_EMPRESA_INTERVENTORA");
  } else {
    if (!fDefineInterventora)
      fDefineInterventora = new TfDefineInterventora(this);
    fDefineInterventora->setDataSet(cdsTempo);
    stMensagens->clearMessage();
    const int r = fDefineInterventora->exec();
    fDefineInterventora->setDataSet(nullptr);
    if (r == QDialog::Accepted && cdsTempo->Active() && !cdsTempo->IsEmpty()) {
      UsuarioLogado.TCRInterventora = Texto(cdsTempo, "CD_TCR");
      UsuarioLogado.NomeInterventora = Texto(cdsTempo, "NM_EMPRESA_INTERVENTORA");
    } else {
      resultado = QStringLiteral("Empresa interventora não definida para o Técnico CPF: ") + cpf;
    }
  }
  if (!resultado.isEmpty())
    Dialogs::instance().ShowMessage(resultado);
  stMensagens->clearMessage();
  return resultado;
}

// --- the login sequence -------------------------------------------------------------------

void TfLogin::btConfirmarClick() {
  // A limited number of attempts per run.
  ++TentativasDeLogin;
  if (TentativasDeLogin > 6) {
    Dialogs::instance().ShowMessage(QStringLiteral("Limite para tentativas de entrada de senha foi alcançado!"));
    spc.Close();
    TerminaAplicacao();
    hide();
    return;
  }
  const ScopedConnection fechaConexao = ScopedConnection::closingOnly(spc);

  // The designated accounts choose their environment.
  if (!rgConexoes->isHidden() && rgConexoes->ItemIndex() < 0) {
    Dialogs::instance().ShowMessage(QStringLiteral("Conexão não definida!"));
    return;
  }
  // The environment, its banner and the maintenance form's "all companies" button.
  DefineAmbienteEBanner();
  const bool designado = EhUsuarioPrivilegiado(labIdentificador->text());
  if (QWidget *m = TelaDeManutencao())
    if (QWidget *bt = m->findChild<QWidget *>(QStringLiteral("btTodos")))
      bt->setVisible(designado);
  stMensagens->setText(QStringLiteral("Clique em Confirmar ou Cancelar conforme o caso"));
  MensagemRetorno.clear();
  // The connection checks: endpoint, server clock, maintenance block, version.
  if (!PreparaSoapConection() || AplicacaoTerminada)
    return;
  // The checks are over: whatever the press stops at next waits for the user.
  stMensagens->setText(QStringLiteral("Clique em Confirmar ou Cancelar conforme o caso"));

  // The identifier by its length and check digits.
  const QString identificador = labIdentificador->text().trimmed();
  QString recusa = RecusaDoIdentificador(identificador);
  if (!recusa.isEmpty()) {
    Dialogs::instance().ShowMessage(recusa);
    labIdentificador->setFocus();
    return;
  }

  // The profile: a length of its own names it; a CNPJ may belong to several.
  int perfil = -1;
  const QList<const Perfil *> candidatos = PerfisComTamanho(int(identificador.size()));
  if (candidatos.size() == 1) {
    perfil = candidatos.first()->codigo;
  } else {
    if (!rgSubTipoPerfil->isHidden()) {
      const int item = rgSubTipoPerfil->ItemIndex();
      if (item < 0) {
        recusa = QStringLiteral("Nenhum item da caixa <Caracterização do perfil> foi selecioando!");
      } else if (item >= candidatos.size() || !cdsConsultaPerfil->Active() ||
                 !cdsConsultaPerfil->Locate(QStringLiteral("TIPO"), {int(candidatos[item]->codigo)})) {
        recusa = QStringLiteral("O item selecionado em <Caracterização do perfil> não corresponde a um perfil de "
                                "usuário cadastrado!");
      } else {
        perfil = candidatos[item]->codigo;
      }
    } else {
      const QString cnpj = QuotedStr(identificador);
      LimpaClientDataSet(cdsConsultaPerfil);
      QStringList consultas;
      for (const Perfil *c : candidatos)
        consultas << QStringLiteral("SELECT ") + c->colunaChave + QStringLiteral(", ") + QString::number(c->codigo) +
                         QStringLiteral(" AS TIPO FROM VAZORO.") + c->tabela + QStringLiteral(" WHERE ") +
                         c->colunaChave + u'=' + cnpj;
      cdsConsultaPerfil->CommandText = consultas.join(QStringLiteral(" UNION "));
      int linhas = 0;
      try {
        withConnection(spc, [this] { cdsConsultaPerfil->Open(); });
        linhas = cdsConsultaPerfil->RecordCount();
      } catch (const std::exception &) {
        linhas = -1;
      }
      if (linhas < 0) {
        recusa = QStringLiteral("Ocorreu um erro ao tentar identificar este usuário!\nTente novamente ou contate o "
                                "fornecedor caso o erro persista!");
      } else if (linhas == 0) {
        recusa = QStringLiteral("CNPJ não cadastrado neste sistema!");
      } else if (linhas == 1) {
        perfil = int(cdsConsultaPerfil->FieldByName(QStringLiteral("TIPO"))->AsInteger());
        rgSubTipoPerfil->setItemIndex(int(candidatos.indexOf(PerfilDoCodigo(perfil))));
      } else {
        rgSubTipoPerfil->setItemIndex(-1);
        rgSubTipoPerfil->setVisible(true);
        AtualizaEstadoDosControles();
        recusa = QStringLiteral("Clique OK e indique com qual perfil de usuário você deseja conectar-se.");
      }
    }
  }
  if (!recusa.isEmpty()) {
    Dialogs::instance().ShowMessage(recusa);
    return;
  }
  RadioPerfil->setItemIndex(perfil);

  // The profile is the user's from here on.
  UsuarioLogado.CodigoPerfil = qint16(perfil);
  setWindowTitle(kProduto + QStringLiteral(" - v") + VersaoPrograma);

  // First press: the technician's company, then the password is asked.
  if (labSenha->isHidden()) {
    labSenha->setVisible(DefineInterventora().isEmpty());
    AtualizaEstadoDosControles();
  }
  if (labSenha->isHidden())
    return;
  if (EstaEmBranco(labSenha->text())) {
    labSenha->setFocus();
    return;
  }

  // The attempt proper: the form images, the user's identity, no former user's company.
  DefineArquivosDeFormulario();
  UsuarioLogado.IdentificadorAcesso = labIdentificador->text();
  UsuarioLogado.CodigoPerfil = qint16(perfil);
  // A former user's company never reaches this user's queries: only a
  // technician's company (chosen above) is kept.
  if (perfil != perfilTecnico) {
    UsuarioLogado.TCRInterventora = QString();
    UsuarioLogado.InscricaoInterventora = QString();
    UsuarioLogado.NomeInterventora = QString();
  }
  if (perfil != perfilDesenvolvedorPAF)
    UsuarioLogado.TCRDesenvolvedoraPAF = QString();
  if (perfil != perfilFabricanteECF) {
    UsuarioLogado.PrefixoFabricante = QString();
    UsuarioLogado.MarcaFabricante = QString();
  }
  QCoreApplication::processEvents();
  DataHoraServidor = QDateTime();

  QString mensagem;
  try {
    // The identifier and the password as typed.
    stMensagens->setText(QStringLiteral("Validando informações..."));
    UsuarioLogado.Departamento = QString();
    UsuarioLogado.DescricaoPerfil = LegendaDoPerfil(perfil);
    mensagem = ValidaEntrada(perfil, identificador);
    // The server's day, which every validity rule needs.
    if (mensagem.isEmpty() && !LeDataDoServidor()) {
      Dialogs::instance().ShowMessage(
          QStringLiteral("Data do servidor não identificada!\nClique OK e tente novamente!"));
      FinalizaTentativa();
      return;
    }
    // The user's row and what it says before the password.
    if (mensagem.isEmpty()) {
      if (!LeUsuario(perfil, identificador, &mensagem)) {
        FinalizaTentativa();
        return;
      }
    }
    if (mensagem.isEmpty())
      mensagem = VerificaUsuario(perfil, identificador);
    // The password: the initial one replaced, the one in use checked and its validity.
    if (mensagem.isEmpty())
      mensagem = VerificaSenha(perfil, identificador);
    // A blocked or dismissed staff member goes no further, whatever the password.
    if (PerfilImpedido(perfil, UsuarioLogado.Departamento))
      mensagem += QStringLiteral("Senhor ") + UsuarioLogado.NomeUsuario.str() + u',' + QStringLiteral("\n\n") +
                  QStringLiteral("A definição atual do seu perfil não permite prosseguir nesta sessão!") +
                  QStringLiteral("\n\n") + QStringLiteral("Contate o responsável para mais informações.");
    // Menu rights and the user's data.
    if (mensagem.isEmpty())
      mensagem = AtivaDados();
    // The main window, shown modally until the user leaves it.
    if (mensagem.isEmpty())
      mensagem = EntraNaTelaPrincipal(perfil);
  } catch (...) {
    FinalizaTentativa();
    throw;
  }
  // Whatever stopped the login is shown.
  if (!mensagem.isEmpty())
    Dialogs::instance().ShowMessage(mensagem);
  // The identifier and profile are remembered, the user's row dropped.
  FinalizaTentativa();
}

QString TfLogin::ValidaEntrada(int perfil, const QString &identificador) {
  return ConfereEntrada(perfil, labIdentificador->text(), identificador, labIdentificador->EditLabel()->text(),
                        labSenha->text(), labSenha->EditLabel()->text());
}

bool TfLogin::LeDataDoServidor() {
  static const QDate limite(1900, 12, 31);
  // Read whether or not the window is active at this moment (a box just
  // closed, a modal choice): the validity rules need the server's day.
  {
    stMensagens->showMessage(QStringLiteral("Aguarde..."));
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
      Pausa(100);
      try {
        withConnection(spc, [] {
          dm->cdsDataServer->Close();
          dm->cdsDataServer->Open();
        });
      } catch (const std::exception &) {
        logDropped("data do servidor; tenta outra vez");
      }
      DataHoraServidor = dm->RetornaDataServidor();
      MensagemRetorno.clear();
      if (DataHoraServidor.isValid() && DataHoraServidor.date() > limite)
        break;
    }
  }
  // Without the server's clock nothing about validity can be decided.
  return DataHoraServidor.isValid() && DataHoraServidor.date() > limite;
}

bool TfLogin::LeUsuario(int perfil, const QString &identificador, QString *mensagem) {
  Q_UNUSED(mensagem);
  LimpaClientDataSet(cdsTempo);
  const Perfil *p = PerfilDoCodigo(perfil);
  if (p->codigo == perfilInterventora) {
    cdsTempo->CommandText = GeraSql(1, p->colunaChave, identificador);
  } else {
    cdsTempo->CommandText = QStringLiteral("SELECT * from VAZORO.") + p->tabela.leftJustified(25) +
                            QStringLiteral("WHERE ") + p->colunaChave + u'=' + QuotedStr(identificador);
    // The technician's row of the company chosen for this login.
    if (p->codigo == perfilTecnico)
      cdsTempo->CommandText += QStringLiteral(" AND CD_TCR_INTERVENTORA=") + QuotedStr(UsuarioLogado.TCRInterventora);
  }
  try {
    withConnection(spc, [this] { cdsTempo->Open(); });
  } catch (const std::exception &) {
    Dialogs::instance().ShowMessage(QStringLiteral("Não foi possível inicializar os parâmetros para ") +
                                    labIdentificador->EditLabel()->text() + u'\n' +
                                    QStringLiteral("Tente novamente ou contate o fornecedor se o problema persistir."));
    return false;
  }
  return true;
}

QString TfLogin::VerificaUsuario(int perfil, const QString &identificador) {
  const QString recusa =
      VerificaLinhaDoUsuario(perfil, identificador, LeLinhaDoUsuario(cdsTempo), Implantacao::EmailSuporte());
  if (!recusa.isEmpty())
    return recusa;
  // A technician's company must itself be active.
  if (perfil == perfilTecnico) {
    const QString tcr = UsuarioLogado.TCRInterventora;
    ClientDataSet *t = dm->cdsTempo1;
    LimpaClientDataSet(t);
    t->CommandText = GeraSql(1, QStringLiteral("CD_TCR"), tcr);
    withConnection(spc, [t] { t->Open(); });
    QString r;
    if (t->IsEmpty())
      r = QStringLiteral("Empresa interventora TCR:") + tcr + QStringLiteral(" não cadastrada!") + u'\n';
    else if (Texto(t, "SITUACAO") != QLatin1String("Ativo"))
      r = QStringLiteral("Empresa não está ativamente credenciada!") + u'\n';
    LimpaClientDataSet(t);
    return r;
  }
  return QString();
}

QString TfLogin::VerificaSenha(int perfil, const QString &identificador) {
  // The user's record.
  if (perfil == perfilQAL)
    UsuarioLogado.Departamento = Texto(cdsTempo, "DS_PERFIL_USUARIO");
  UsuarioLogado.NomeUsuario = Texto(cdsTempo, PerfilDoCodigo(perfil)->colunaNome);
  if (perfil == perfilFabricanteECF)
    UsuarioLogado.PrefixoFabricante = Texto(cdsTempo, "CD_PREFIXO_FAB");
  if (perfil == perfilDesenvolvedorPAF)
    UsuarioLogado.TCRDesenvolvedoraPAF = Texto(cdsTempo, "CD_TCR");
  const LinhaDoUsuario linha = LeLinhaDoUsuario(cdsTempo);
  UsuarioLogado.ValidadeSenha = linha.validade;
  const bool senhaInicial = EhSenhaInicial(linha.estadoAcesso);
  const QDateTime novaValidade = NovaValidadeDaSenha(DataHoraServidor);
  // The stored password is deciphered for this comparison only.
  const bool confere = SenhaConfere(linha.senhaCifrada, labSenha->text());

  // The initial password is replaced before anything else.
  if (senhaInicial) {
    if (!confere)
      return QStringLiteral("Senha não confere com a <senha inicial> informada pelo seu administrador") + u'\n';
    if (labNovaSenha->isHidden()) {
      labNovaSenha->clear();
      labConfirma->clear();
      labNovaSenha->setVisible(true);
      labConfirma->setVisible(true);
      AtualizaEstadoDosControles();
      labNovaSenha->setFocus();
      return QStringLiteral("Clique <OK> e informe a nova senha");
    }
    const QString nova = labNovaSenha->text();
    const QString r = ConfereNovaSenha(nova, labNovaSenha->EditLabel()->text(), labConfirma->text(),
                                       labConfirma->EditLabel()->text(), labSenha->text());
    if (!r.isEmpty())
      return r;
    const QString anterior = stMensagens->text();
    stMensagens->showMessage(QStringLiteral("Salvando senha inicial. Aguarde..."));
    QCoreApplication::processEvents();
    QString falha;
    try {
      cdsTempo->Close();
      cdsTempo->CommandText =
          SqlAtualizaSenha(perfil, nova, novaValidade, identificador, UsuarioLogado.TCRInterventora);
      const qint64 linhas = withConnection(spc, [this] { return cdsTempo->Execute(); });
      // Not one row changed: the password was not stored, whatever the server said.
      if (linhas != 1)
        falha = QStringLiteral("Não foi possível registrar a nova senha!");
    } catch (const std::exception &) {
      falha = QStringLiteral("Não foi possível registrar a nova senha!");
    }
    cdsTempo->CommandText.clear();
    if (falha.isEmpty()) {
      labSenha->setText(nova);
      UsuarioLogado.ValidadeSenha = novaValidade;
    }
    stMensagens->setText(anterior);
    stMensagens->clearMessage();
    return falha;
  }

  // A password in use.
  if (!confere)
    return QStringLiteral("Senha de acesso ao sistema inválida!") + u'\n';
  const PrazoDaSenha prazo =
      AvaliaPrazoDaSenha(DataHoraServidor.date(), UsuarioLogado.ValidadeSenha, UsuarioLogado.Departamento);
  if (prazo.estado == PrazoDaSenha::Vencida) {
    const QString r = QStringLiteral("Senha de acesso vencida!") + u'\n';
    if (Internet::Conectado() &&
        Dialogs::instance().MessageBox(
            r + u'\n' + QStringLiteral("Deseja acessar as instruções de renovação na página da QAL?"),
            QStringLiteral("Renovação de senha"), mbYes | mbNo, MsgIcon::Question, mbNo, this) == mrYes)
      Shell::instance().open(Implantacao::EnderecoWeb() +
                             QStringLiteral("/empresas/sistemas/ecf/instrucoes/renovacao_senha_vok.htm"));
    return r;
  }
  if (prazo.estado == PrazoDaSenha::VenceEmBreve)
    Dialogs::instance().ShowMessage(QStringLiteral("Senha de acesso vence em ") + QString::number(prazo.dias) +
                                    QStringLiteral(" dias!") + QStringLiteral("\n\n") +
                                    QStringLiteral("Para renovação, acesse a opçao <Senha> na tela principal"));
  return QString();
}

QString TfLogin::EntraNaTelaPrincipal(int perfil) {
  if (perfil == perfilFabricanteECF)
    UsuarioLogado.MarcaFabricante = MarcaPorPrefixoFabricante(UsuarioLogado.PrefixoFabricante);
  labNovaSenha->setVisible(false);
  labConfirma->setVisible(false);
  AtualizaEstadoDosControles();
  stMensagens->showMessage(QStringLiteral("Abrindo tela principal..."));
  setEnabled(false);
  BaixaFormularios();
  setEnabled(true);
  if (!PerfilDoCodigo(perfil))
    return QStringLiteral("Perfil de usuário não definido!");
  QString titulo = VersaoPrograma + QStringLiteral(": VOKe - Perfil ") + LegendaDoPerfil(perfil) +
                   QStringLiteral(" - ") + UsuarioLogado.NomeUsuario.str();
  if (perfil == perfilTecnico)
    titulo += QStringLiteral("  Empresa: ") + UsuarioLogado.NomeInterventora.str();
  if (fPrincipal)
    fPrincipal->setWindowTitle(titulo);
  setProperty("tituloTelaPrincipal", titulo);
  AtualizaSequencia(QString::number(DataHoraServidor.date().year() + 1));
  spc.Close();
  stMensagens->clearMessage();
  // The user's row (with the enciphered password) is not kept for the session.
  LimpaClientDataSet(cdsTempo);
  if (MostraTelaPrincipal)
    MostraTelaPrincipal();
  else if (fPrincipal)
    fPrincipal->ShowModal();
  // Back from the main window: the identifier stays, the password goes.
  labSenha->clear();
  labSenha->setVisible(false);
  labNovaSenha->clear();
  labConfirma->clear();
  AtualizaEstadoDosControles();
  return QString();
}

void TfLogin::FinalizaTentativa() {
  if (ConfigIni) {
    const int item = RadioPerfil->ItemIndex();
    ConfigIni->WriteString(kParametros, QStringLiteral("Identificador"), labIdentificador->text());
    ConfigIni->WriteInteger(kParametros, QStringLiteral("PosPerfil"), item);
    ConfigIni->WriteString(kParametros, QStringLiteral("DscPerfil_") + QString::number(item), labIdentificador->text());
  }
  LimpaClientDataSet(cdsTempo);
  stMensagens->clearMessage();
  if (!DataHoraServidor.isValid() || DataHoraServidor.date().year() <= 1900)
    MensagemRetorno = QStringLiteral("Data do servidor não identificada!");
  spc.Close();
}

// --- the user's data ------------------------------------------------------------------------

QString TfLogin::AtivaDados() {
  stMensagens->showMessage(QStringLiteral("Aguarde..."));
  const int perfil = UsuarioLogado.CodigoPerfil;
  const QString identificador = labIdentificador->text().trimmed();
  const QString rotulo = labIdentificador->EditLabel()->text();
  if (fPrincipal)
    fPrincipal->DefineMenusDoPerfil(perfil);
  MensagemRetorno.clear();
  const auto abre = [this](ClientDataSet *ds, const QString &sql) {
    LimpaClientDataSet(ds);
    ds->CommandText = sql;
    withConnection(spc, [ds] { ds->Open(); });
  };

  if (perfil == perfilInterventora) {
    stMensagens->showMessage(QStringLiteral("Carregando dados para o usuário ") + identificador);
    Pausa(100);
    QString tcr;
    bool ok = true;
    try {
      abre(dm->cdsInterventoras, GeraSql(1, QStringLiteral("CD_IE"), identificador));
      tcr = Texto(dm->cdsInterventoras, "CD_TCR");
      UsuarioLogado.TCRInterventora = tcr;
      UsuarioLogado.InscricaoInterventora = Texto(dm->cdsInterventoras, "CD_IE");
      UsuarioLogado.NomeInterventora = Texto(dm->cdsInterventoras, "NM_EMPRESA_INTERVENTORA") + QStringLiteral("...");
    } catch (const std::exception &) {
      ok = false;
      MensagemRetorno += QStringLiteral("Erro ao carregar dados para ") + rotulo + u' ' + identificador + u'\n';
    }
    if (ok) {
      Pausa(100);
      LimpaClientDataSet(dm->cdsTecnicos);
      stMensagens->showMessage(QStringLiteral("Identificando técnicos para a empresa ") +
                               UsuarioLogado.NomeInterventora.str() + QStringLiteral("..."));
      try {
        abre(dm->cdsTecnicos,
             QStringLiteral("SELECT T.* from VAZORO.TBTECNICO_INTERVENTOR T, VAZORO.TBEMPRESA_INTERVENTORA "
                            "I  WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR    AND I.ID_SITUACAO=1   AND T.DT_FIM "
                            "is NULL   AND T.CD_TCR_INTERVENTORA=") +
                 QuotedStr(tcr));
      } catch (const std::exception &) {
        MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de Técnicos") + u'\n';
      }
      if (!AbreTabelaAtos())
        MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de Atos de Registro") + u'\n';
    }
  } else if (perfil == perfilTecnico) {
    const QString tcr = UsuarioLogado.TCRInterventora;
    Pausa(300);
    stMensagens->showMessage(QStringLiteral("Gerando lista de empresas interventoras..."));
    try {
      ClientDataSet *t = dm->cdsTempo1;
      abre(t,
           QStringLiteral("SELECT  CD_TCR,  CD_IE,  NM_EMPRESA_INTERVENTORA  from VAZORO.TBEMPRESA_INTERVENTORA  ORDER "
                          "BY NM_EMPRESA_INTERVENTORA"));
      QComboBox *combo = nullptr;
      if (QWidget *m = TelaDeManutencao())
        combo = m->findChild<QComboBox *>(QStringLiteral("dbComboEmpresaAnterior"));
      if (combo) {
        combo->clear();
        combo->addItem(QString());
        for (t->First(); !t->Eof(); t->Next())
          combo->addItem(FormataCodigoComDigito(Texto(t, "CD_TCR")) + u' ' +
                         Texto(t, "NM_EMPRESA_INTERVENTORA").left(50));
      }
      LimpaClientDataSet(t);
    } catch (const std::exception &) {
      MensagemRetorno += QStringLiteral("Erro ao gerar a lista de empresas interventoras") + u'\n';
    }
    if (MensagemRetorno.isEmpty()) {
      Pausa(100);
      stMensagens->showMessage(QStringLiteral("Carregando dados para o usuário ") + identificador);
      try {
        abre(dm->cdsTecnicos,
             QStringLiteral("SELECT T.* from VAZORO.TBTECNICO_INTERVENTOR T, VazORO.TBEMPRESA_INTERVENTORA "
                            "I WHERE T.CD_TCR_INTERVENTORA=I.CD_TCR    AND T.CD_CPF=") +
                 QuotedStr(identificador) + QStringLiteral("   AND T.DT_FIM is NULL") +
                 QStringLiteral("   AND T.CD_TCR_INTERVENTORA=") + QuotedStr(tcr));
      } catch (const std::exception &) {
        MensagemRetorno += QStringLiteral("Erro ao carregar dados para ") + rotulo + u' ' + identificador + u'\n';
      }
    }
    if (MensagemRetorno.isEmpty()) {
      Pausa(100);
      stMensagens->showMessage(QStringLiteral("Carregando dados da empresa interventora ") +
                               UsuarioLogado.NomeInterventora.str());
      try {
        abre(dm->cdsInterventoras, GeraSql(1, QStringLiteral("CD_TCR"), tcr));
      } catch (const std::exception &) {
        MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de empresas interventoras para o TCR ") + tcr + u'\n';
      }
      if (dm->cdsInterventoras->Active() && dm->cdsInterventoras->Locate(QStringLiteral("CD_TCR"), {tcr}))
        UsuarioLogado.InscricaoInterventora = Texto(dm->cdsInterventoras, "CD_IE");
      if (!AbreTabelaAtos())
        MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de Atos de Registro") + u'\n';
    }
  } else if (perfil == perfilQAL) {
    Pausa(100);
    stMensagens->showMessage(QStringLiteral("Abrindo tabela de técnicos interventores"));
    try {
      abre(dm->cdsTecnicos,
           QStringLiteral("SELECT TI.* from VAZORO.TBTECNICO_INTERVENTOR TI WHERE TI.CD_TCR_INTERVENTORA=") +
               QuotedStr(UsuarioLogado.TCRInterventora));
    } catch (const std::exception &) {
      MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de técnicos") + u'\n';
    }
    if (MensagemRetorno.isEmpty()) {
      Pausa(300);
      stMensagens->showMessage(QStringLiteral("Abrindo tabela de empresas interventoras..."));
      try {
        abre(dm->cdsInterventoras, GeraSql(1, QString(), QString()));
        DefineTitulosDasColunas(dm->cdsInterventoras);
      } catch (const std::exception &) {
        stMensagens->clearMessage();
        MensagemRetorno += QStringLiteral("Erro ao abrir a tabela de interventoras - Perfil QAL!");
      }
    }
  }
  spc.Close();
  stMensagens->clearMessage();
  return MensagemRetorno;
}

bool TfLogin::AbreTabelaAtos() {
  Pausa(300);
  stMensagens->showMessage(QStringLiteral("Abrindo tabela de Atos de Registro..."));
  bool ok = true;
  try {
    ClientDataSet *ds = dm->cdsAtoHomologatorio;
    LimpaClientDataSet(ds);
    ds->CommandText = QStringLiteral(
        "SELECT DISTINCT A.CD_ATO_HOMOLOGATORIO, A.DT_ATO_HOMOLOGATORIO, A.TP_ATO_HOMOLOGATORIO, A.DS_MARCA_ECF, "
        "A.DS_MODELO_ECF, A.ID_STATUS, DECODE(A.ID_STATUS, 1,'ATIVO',2,'SUSPENSO',4,'CANCELADO',5,'BLOQUEADO',6,'REVOGADO') "
        "DS_STATUS, A.DS_VERSAO_SOFTWARE_BASICO, A.DT_FINAL_AUTORIZACAO, A.DATA_FINAL_ATUALIZACAO, A.DT_FINAL_CESSACAO, "
        "A.CD_FORMATO_NUM_FABRICACAO, A.QT_LACRES_EXT, A.DS_MFD, A.DS_PROTECAO_SB, A.DS_PROTECAO_MFD, A.CD_CNI FROM "
        "VazORO.TBATO_HOMOLOGATORIO A ORDER BY A.CD_ATO_HOMOLOGATORIO");
    withConnection(spc, [ds] { ds->Open(); });
  } catch (const std::exception &) {
    ok = false;
  }
  stMensagens->clearMessage();
  return ok;
}
