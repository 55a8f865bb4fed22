// The main window: menu letters per profile, the forms its items open (or the
// "not yet available" text), the message of the day, the closing question,
// the idle text of the status line and the developer reminder.
#include "test_principal_support.h"

#include "core/uFunString.h"
#include "platform/ui/StatusLine.h"

#include <QAction>
#include <QCheckBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTextEdit>

namespace {

QStringList LetrasVisiveis(TfPrincipal &p) {
  QStringList r;
  for (QAction *a : p.PopupOpcoes->actions())
    if (a->isVisible()) {
      if (a->isSeparator())
        r << QStringLiteral("-");
      else
        r << a->objectName().mid(4);
    }
  return r;
}

TEST_F(PrincipalTest, MenuLettersAndItemsFollowTheProfile) {
  const struct {
    int perfil;
    QStringList letras;
    bool exportacao, video, manualInterno;
  } casos[] = {
      {0, {"A", "C", "G", "H", "I", "J", "K"}, true, true, false},
      {1, {"B", "G", "H"}, false, true, false},
      {2, {"L"}, false, true, true},
      {3, {"D"}, false, false, false},
      {4, {"E"}, false, true, false},
      {5, {"F"}, false, true, false},
  };
  for (const auto &c : casos) {
    principal->DefineMenusDoPerfil(c.perfil);
    EXPECT_EQ(LetrasVisiveis(*principal), c.letras) << "perfil " << c.perfil;
    EXPECT_EQ(principal->opExportacao->isVisible(), c.exportacao) << "perfil " << c.perfil;
    EXPECT_EQ(principal->btResolucao->isVisible(), c.video) << "perfil " << c.perfil;
    EXPECT_EQ(principal->Ajuda_Modulo_Interno->isEnabled(), c.manualInterno) << "perfil " << c.perfil;
  }
  EXPECT_EQ(principal->opExportacao->text(), QStringLiteral("E&xportação"));
  EXPECT_EQ(principal->pop_B1->text(), QStringLiteral("B.1 - Uso &Fiscal"));
  EXPECT_EQ(principal->pop_L->text(), QStringLiteral("&L - QAL - Administrador"));
}

TEST_F(PrincipalTest, ManufacturerItemsRefuseOtherProfiles) {
  UsuarioLogado.CodigoPerfil = 0;
  principal->pop_D2->trigger();
  principal->pop_D3->trigger();
  EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Acesso exclusivo do perfil Fabricante!"),
                                          QStringLiteral("Função exclusiva do perfil Fabricante de ECF!")}));
}

TEST_F(PrincipalTest, D3AsksBeforeOpeningAndNoOpensNothing) {
  UsuarioLogado.CodigoPerfil = 3;
  FormulariosDoMenu::Registra(QStringLiteral("TfFabricante_CancelamentoInicializacaoPendente"),
                              [](QWidget *dono) { return new FormularioFalso(dono); });
  dialogs.no(QStringLiteral("destinada ao procedimento de <Cancelamento>"));
  principal->pop_D3->trigger();
  EXPECT_EQ(FormularioFalso::exibicoes, 0);
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Cancelamento de ECF pendente"));
  dialogs.yes();
  principal->pop_D3->trigger();
  EXPECT_EQ(FormularioFalso::exibicoes, 1);
  EXPECT_EQ(FormularioFalso::liberados, 1);
  FormulariosDoMenu::Remove(QStringLiteral("TfFabricante_CancelamentoInicializacaoPendente"));
}

TEST_F(PrincipalTest, FormsOfTheMenusAreCreatedSizedShownAndFreed) {
  principal->resize(1000, 600);
  struct Caso {
    QString classe;
    QAction *item;
    bool donoAplicacao;
    bool noventaPorCentoDaJanela;
  };
  const Caso casos[] = {
      {QStringLiteral("TfInclusaoDeTecnicos"), principal->IncluirDesabilitar1, false, true},
      {QStringLiteral("TfValidador"), principal->pop_D1, false, false},
      {QStringLiteral("TfAtestadosConcluidos"), principal->pop_H, true, false},
      {QStringLiteral("TfGerente"), principal->pop_L, false, false},
  };
  for (const Caso &c : casos) {
    FormulariosDoMenu::Registra(c.classe, [](QWidget *dono) { return new FormularioFalso(dono); });
    FormularioFalso::exibicoes = FormularioFalso::liberados = 0;
    c.item->trigger();
    EXPECT_EQ(FormularioFalso::exibicoes, 1) << c.classe.toStdString();
    EXPECT_EQ(FormularioFalso::liberados, 1) << c.classe.toStdString();
    EXPECT_EQ(FormularioFalso::ultimoDono, c.donoAplicacao ? nullptr : principal) << c.classe.toStdString();
    if (c.noventaPorCentoDaJanela) {
      EXPECT_EQ(FormularioFalso::ultimoTamanho, QSize(900, 540));
    }
    FormulariosDoMenu::Remove(c.classe);
  }
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(PrincipalTest, AFormThatRaisesIsFreedAndTheErrorGoesOn) {
  FormulariosDoMenu::Registra(QStringLiteral("TfValidador"), [](QWidget *dono) {
    auto *f = new FormularioFalso(dono);
    f->aoExibir = [](FormularioFalso &) { throw std::runtime_error("falha no formulário"); };
    return f;
  });
  EXPECT_THROW(principal->pop_D1Click(), std::runtime_error);
  EXPECT_EQ(FormularioFalso::liberados, 1);
  FormulariosDoMenu::Remove(QStringLiteral("TfValidador"));
}

TEST_F(PrincipalTest, EveryItemWithoutItsFormSaysItIsNotYetAvailable) {
  dialogs.onUnexpected = [](const QString &) {};
  UsuarioLogado.CodigoPerfil = 3; // D.2 and D.3 reach their forms
  dialogs.yes(QStringLiteral("Deseja continuar?"));
  // The forms of the later subsystems (the core's own dialogs exist in this program).
  const QList<QAction *> itens = {principal->IncluirDesabilitar1,
                                  principal->pop_B1,
                                  principal->pop_B2,
                                  principal->pop_B3,
                                  principal->pop_D1,
                                  principal->pop_D2,
                                  principal->pop_D3,
                                  principal->pop_E,
                                  principal->F1CadastrodePAFECF1,
                                  principal->pop_G2,
                                  principal->pop_H,
                                  principal->pop_I,
                                  principal->pop_J,
                                  principal->pop_K,
                                  principal->pop_L};
  for (QAction *a : itens) {
    dialogs.clearShown();
    a->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Função ainda não disponível nesta versão do sistema!"))
        << a->objectName().toStdString();
    EXPECT_TRUE(principal->stMensagens->text().isEmpty()) << a->objectName().toStdString();
  }
}

TEST_F(PrincipalTest, FormsMadeAtStartUpAreFoundByTheirInstanceNames) {
  FormularioFalso substituicao;
  substituicao.setObjectName(QStringLiteral("fSubstituicaoMFD"));
  QWidget substituto; // a placeholder of a form not written yet
  substituto.setObjectName(QStringLiteral("fImpedimentos"));
  principal->pop_I->trigger();
  EXPECT_EQ(FormularioFalso::exibicoes, 1);
  EXPECT_EQ(FormularioFalso::liberados, 0);
  principal->pop_G2->trigger();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Função ainda não disponível nesta versão do sistema!")});
}

TEST_F(PrincipalTest, CertificateItemsSetTheUsageTypeAndStopWhenTheTechnicianHasNoCompany) {
  FormularioFalso manutencao;
  FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfManutencao"), [&manutencao] { return &manutencao; });
  bool tecnicoOk = false;
  FormulariosDoMenu::TecnicoOK = [&tecnicoOk] { return tecnicoOk; };
  principal->pop_B1->trigger();
  EXPECT_EQ(TipoDeUso, 1);
  EXPECT_EQ(FormularioFalso::exibicoes, 0);
  EXPECT_TRUE(principal->stMensagens->text().isEmpty());
  tecnicoOk = true;
  for (int tipo : {2, 3, 1}) {
    QString statusDurante;
    manutencao.aoExibir = [&](FormularioFalso &) { statusDurante = principal->stMensagens->text(); };
    (tipo == 1 ? principal->pop_B1 : tipo == 2 ? principal->pop_B2 : principal->pop_B3)->trigger();
    EXPECT_EQ(TipoDeUso, tipo);
    EXPECT_EQ(statusDurante, QStringLiteral("Aguarde..."));
    EXPECT_TRUE(principal->stMensagens->text().isEmpty());
  }
  EXPECT_EQ(FormularioFalso::exibicoes, 3);
  EXPECT_EQ(FormularioFalso::liberados, 0); // made at start-up: only shown
  FormulariosDoMenu::Remove(QStringLiteral("TfManutencao"));
}

// --- display mode -------------------------------------------------------------------------------

TEST_F(PrincipalTest, DisplayModeAsksForAnotherModeAndRemembersTheOriginal) {
  const QSize tela = QGuiApplication::primaryScreen()->size();
  const QString atual = QStringLiteral("%1 x %2").arg(tela.width()).arg(tela.height());
  FormularioFalso video;
  auto *opcoes = new TRadioGroup(QStringLiteral("RadioGroup1"), QString(),
                                 {QStringLiteral("1600 x 900"), atual, QStringLiteral("Valores originais  ")}, &video);
  int escolha = -1;
  video.aoExibir = [&](FormularioFalso &f) {
    opcoes->setItemIndex(escolha);
    f.resultado = escolha < 0 ? QDialog::Rejected : QDialog::Accepted;
  };
  FormulariosDoMenu::RegistraInstancia(QStringLiteral("TfDefineResolucaoVideo"), [&video] { return &video; });
  LarguraVideoOriginal = AlturaVideoOriginal = 0;
  ResolucaoAlterada = false;
  dialogs.onUnexpected = [](const QString &) {};

  principal->btResolucao->trigger(); // cancelled
  escolha = 2;                       // original values before any change
  principal->btResolucao->trigger();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_EQ(LarguraVideoOriginal, 0);
  EXPECT_FALSE(ResolucaoAlterada);

  escolha = 1;
  principal->btResolucao->trigger();
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("Configuração atual já está de acordo com a sua nova definição!")});

  escolha = 0;
  dialogs.clearShown();
  dialogs.no(
      QStringLiteral("Confirma alteração de sua configuração de vídeo para 1600 x 900?\n\nAo fechar o aplicativo a "
                     "resolução será restabelecida para os parâmetros originais."));
  principal->btResolucao->trigger();
  EXPECT_EQ(dialogs.shown().first().caption, QStringLiteral("Resolução de Vídeo"));
  EXPECT_EQ(dialogs.shown().first().defaultButton, int(mbNo));
  EXPECT_FALSE(ResolucaoAlterada);
  dialogs.yes();
  dialogs.clearShown();
  principal->btResolucao->trigger();
  // The window system keeps its mode: the user is told the change failed.
  EXPECT_EQ(
      dialogs.texts().last(),
      QStringLiteral("Resolução não pode ser reconfigurada com base nos recursos da placa deste monitor de vídeo!"));
  EXPECT_TRUE(ResolucaoAlterada);
  EXPECT_EQ(LarguraVideoOriginal, tela.width());
  EXPECT_EQ(AlturaVideoOriginal, tela.height());
  FormulariosDoMenu::Remove(QStringLiteral("TfDefineResolucaoVideo"));
  ResolucaoAlterada = false;
  LarguraVideoOriginal = AlturaVideoOriginal = 0;
}

// --- message of the day -----------------------------------------------------------------------

TEST_F(PrincipalTest, MessageOfTheDayBarUntilMarkedReadPerIdentifierAndEnvironment) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  // The monitor as read at login: no message to send.
  dm->cdsMonitor->Open();
  db.engine().execute(QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET FL_ENVIAR_OBS='N'"));
  dm->cdsMonitor->Close();
  dm->cdsMonitor->Open();
  principal->FormShow();
  EXPECT_FALSE(principal->MemoMensagem->isVisibleTo(principal));

  principal->FormActivate();
  EXPECT_TRUE(principal->Panel3->isVisibleTo(principal));
  EXPECT_FALSE(principal->cbMensagemModificada->isChecked());

  principal->cbMensagemModificada->click();
  EXPECT_FALSE(principal->Panel3->isVisibleTo(principal));
  const QString digesto = MD5DoTexto(QString());
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("1002003004154-1"), QStringLiteral("ParamMsg")), digesto);
  principal->FormActivate();
  EXPECT_FALSE(principal->Panel3->isVisibleTo(principal));

  // Training keeps its own mark.
  login->rgConexoes->setItemIndex(1);
  principal->FormActivate();
  EXPECT_TRUE(principal->Panel3->isVisibleTo(principal));
  principal->cbMensagemModificada->click();
  EXPECT_EQ(ConfigIni->ReadString(QStringLiteral("1002003004154-0"), QStringLiteral("ParamMsg")), digesto);

  // A new message shows the bar again.
  login->rgConexoes->setItemIndex(0);
  db.engine().execute(
      QStringLiteral("UPDATE VAZORO.TBVOK_MONITOR SET FL_ENVIAR_OBS='S', OBS_USUARIO='Sistema em manutenção "
                     "no sábado'"));
  dm->cdsMonitor->Close();
  dm->cdsMonitor->Open();
  principal->FormShow();
  EXPECT_TRUE(principal->MemoMensagem->isVisibleTo(principal));
  EXPECT_EQ(principal->MemoMensagem->toPlainText(), QStringLiteral("Sistema em manutenção no sábado"));
  principal->FormActivate();
  EXPECT_TRUE(principal->Panel3->isVisibleTo(principal));
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(PrincipalTest, ActivationResetsTheLoginAttempts) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  TentativasDeLogin = 4;
  principal->FormActivate();
  EXPECT_EQ(TentativasDeLogin, 0);
}

// --- closing ----------------------------------------------------------------------------------

TEST_F(PrincipalTest, ClosingWithUnappliedCertificateChangesAsks) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  ClientDataSet *ds = dm->cdsIntervencoes;
  ds->CommandText = QStringLiteral("SELECT * FROM VAZORO.TBVOK_INTERVENCOES WHERE ID_ATESTADO=1");
  ds->Open();
  ds->Edit();
  ds->FieldByName(QStringLiteral("DS_INTERV_LOCAL"))->setAsString(QStringLiteral("OFICINA"));
  ds->Post();
  ASSERT_GT(ds->ChangeCount(), 0);
  principal->show();
  login->labSenha->setText(QStringLiteral("segredo"));

  dialogs.no(QStringLiteral("Há informações de intervenções em andamento!\nFinalizar mesmo assim?"));
  principal->close();
  EXPECT_TRUE(principal->isVisible());
  EXPECT_EQ(dialogs.shown().last().caption, QStringLiteral("Atenção!!!"));
  EXPECT_EQ(dialogs.shown().last().defaultButton, int(mbYes));
  EXPECT_EQ(login->labSenha->text(), QStringLiteral("segredo"));

  dialogs.yes();
  principal->btFechar->click();
  EXPECT_FALSE(principal->isVisible());
  EXPECT_TRUE(login->labSenha->text().isEmpty());
  EXPECT_FALSE(login->labSenha->isVisibleTo(login));

  // Without changes nothing is asked.
  ds->CancelUpdates();
  principal->show();
  principal->close();
  EXPECT_FALSE(principal->isVisible());
  EXPECT_EQ(dialogs.shown().size(), 2);
}

// --- status line, logo, reminder ----------------------------------------------------------------

TEST_F(PrincipalTest, IdleStatusTextComesBackWhileTheWindowIsTheActiveForm) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  principal->show();
  principal->FormActivate();
  principal->stMensagens->setText(QString());
  QEventLoop loop;
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(principal->stMensagens->text(), QStringLiteral("Aguardando ações do usuário"));
  principal->stMensagens->setText(QStringLiteral("Trabalhando..."));
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(principal->stMensagens->text(), QStringLiteral("Trabalhando..."));
  principal->stMensagens->setText(QString());
  principal->hide();
}

TEST_F(PrincipalTest, LogoOpensTheHomePage) {
  QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(principal->Image1, &solta);
  EXPECT_EQ(shell.opened, QStringList{QStringLiteral("http://127.0.0.1:8080/")});
}

class LembreteTest : public PrincipalTest {
 protected:
  void SetUp() override {
    usuarioWindows = NomeDoUsuarioWindows().toUpper();
    PrincipalTest::SetUp();
  }
};

TEST_F(LembreteTest, DeveloperReminderCountsDaysToExpiry) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  const struct {
    QDate data;
    QString senha; // DataSenhaAmbDes
    QString esperado;
  } casos[] = {
      {QDate(2025, 1, 1), QStringLiteral("01/03/2025"),
       QStringLiteral(
           "Senha do ambiente de desenvolvimento vence em 18 dias!\nRecomenda-se atualizar o módulo WebService correspondente")},
      {QDate(2024, 12, 1), QStringLiteral("01/03/2025"),
       QStringLiteral(
           "Senha do ambiente de desenvolvimento vence em -13 dias!\nRecomenda-se atualizar o módulo WebService correspondente")},
      {QDate(2025, 1, 20), QStringLiteral("01/03/2025"), QString()}, // 37 days left
      {QDate(2025, 1, 1), QStringLiteral("01/01/2025"), QString()},  // the password was renewed long ago
  };
  for (const auto &c : casos) {
    ConfigIni->WriteDateTime(QStringLiteral("PARAM_DESENVOLVIMENTO"), QStringLiteral("Data"),
                             QDateTime(c.data, QTime(9, 0)));
    ConfigIni->WriteString(QStringLiteral("PARAMETROS"), QStringLiteral("DataSenhaAmbDes"), c.senha);
    dialogs.clearShown();
    principal->FormActivate();
    EXPECT_EQ(dialogs.texts().join(u'|'), c.esperado) << c.data.toString().toStdString();
  }
}

TEST_F(PrincipalTest, NoReminderForOtherWindowsUsers) {
  web.arquivos.insert(TfPrincipal::ArquivoReceitaBruta, QByteArray());
  ConfigIni->WriteDateTime(QStringLiteral("PARAM_DESENVOLVIMENTO"), QStringLiteral("Data"),
                           QDateTime(QDate(2025, 1, 1), QTime()));
  principal->FormActivate();
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

} // namespace
