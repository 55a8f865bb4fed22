// The validator window through its widgets: kind choice, opening, the
// sender and structure checks, the scan with its closing message and grid,
// the confirmation's outcomes, Esc, the acts read at each activation, help.
#include "validador_fixture.h"

#include "core/uDicaDaGrade.h"
#include "support/TextosCortados.h"

#include <QHelpEvent>
#include <QProgressBar>
#include <QToolTip>
#include <QtTest/QTest>

using namespace arquivos;

TEST_F(ValidadorTest, EscolhaDoTipoCriaAsPastasEAberturaMostraOCabecalho) {
  form->rgTipoArquivo->Button(1)->click();
  EXPECT_EQ(form->TipoArquivo, kTipoI);
  EXPECT_TRUE(QDir(pasta.filePath(QStringLiteral("ECF_Lacração_inicial/Arquivos_Fontes"))).exists());
  Abre(0, Grava(QStringLiteral("senhas.TxT"), Arquivo({S1(), S2(), S9()})));
  EXPECT_TRUE(QDir(pasta.filePath(QStringLiteral("ECF_Senhas_geradas/Arquivos_Fontes"))).exists());
  EXPECT_EQ(form->CamposDoCabecalho.value(QStringLiteral("S1003014"))->text(), QStringLiteral("12345678000195"));
  EXPECT_EQ(form->CamposDoCabecalho.value(QStringLiteral("S1121004"))->text(), QStringLiteral("2021"));
  // Three lines: S1, S2 and S9.
  EXPECT_EQ(form->RichEdit1->QuantidadeDeLinhas(), 3);
  EXPECT_FALSE(form->Validado);
  EXPECT_TRUE(AbaVisivel(form->tsRegistroInicial));
  EXPECT_TRUE(AbaVisivel(form->tsArquivoFonte));
  EXPECT_FALSE(AbaVisivel(form->tsInconsistencias));
  EXPECT_TRUE(form->PageControl2->isTabVisible(form->PageControl2->indexOf(form->tsRegistroS1)));
  EXPECT_FALSE(form->PageControl2->isTabVisible(form->PageControl2->indexOf(form->tsRegistroI1)));
  // Open stays disabled while a file is loaded; Limpar enables it again.
  EXPECT_FALSE(form->btAbrir->isEnabled());
  EXPECT_TRUE(form->btValidar->isEnabled());
  EXPECT_TRUE(form->stNomeArquivo->text().endsWith(QStringLiteral("senhas.TxT")));
  // The tabs hidden and shown on the way are no change of tab the user made.
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("Arquivo ainda não está disponível")));
  EXPECT_FALSE(dlg.wasShown(QStringLiteral("Consistência ainda não foi efetuada")));

  // A click in the view shows its line; "Limpar" empties the window.
  form->RichEdit1->SelecionaInicioDaLinha(2);
  emit form->RichEdit1->clicado();
  EXPECT_EQ(form->StatusBar1[0]->text(), QStringLiteral("Lin:3"));
  // Limpar empties the view and the header fields and hides the source tab again.
  form->btLimpar->click();
  EXPECT_TRUE(form->RichEdit1->Vazia());
  EXPECT_TRUE(form->CamposDoCabecalho.value(QStringLiteral("S1003014"))->text().isEmpty());
  EXPECT_TRUE(form->btAbrir->isEnabled());
  EXPECT_FALSE(AbaVisivel(form->tsArquivoFonte));
}

TEST_F(ValidadorTest, AberturasRecusadas) {
  // Each case is refused on opening and leaves the view empty with Open enabled. dlg is cleared
  // per case, so lastText belongs to that case.
  struct Caso {
    int item;
    QString nome;
    QByteArray bytes;
    QString mensagem;
  } casos[] = {
      {1, QStringLiteral("s_como_i.txt"), Arquivo({S1(), S2(), S9()}),
       QStringLiteral("Tipo primeira linha (S1)  não corresponde ao tipo de arquivo selecionado: (Lacração Inicial - "
                      "Tipo I (Com MFB) )")},
      {0, QStringLiteral("vazio.txt"), QByteArray(),
       QStringLiteral("Tipo primeira linha () não corresponde ao tipo de arquivo selecionado: (Senhas Geradas - Tipo S "
                      "(Sem MFB))")},
      {0, QStringLiteral("binario.txt"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10),
       QStringLiteral("Tipo primeira linha (") + QChar(0x2030) + QStringLiteral("P) não corresponde")},
      {0, QStringLiteral("planilha.csv"), Arquivo({S1(), S9()}),
       QStringLiteral("Arquivo de  origem  dos dados\ndeve ser do tipo texto (.txt)!")},
  };
  // The binary case reads its first two bytes as text: 0x89 shows as U+2030, then 'P'. The csv
  // case has valid S lines but is refused for its extension.
  for (const Caso &c : casos) {
    dlg.clearShown();
    Abre(c.item, Grava(c.nome, c.bytes));
    // startsWith is used because the binary file's message goes on after "não corresponde". The
    // failure output names the case and its actual message.
    EXPECT_TRUE(dlg.lastText().startsWith(c.mensagem)) << c.nome.toStdString() << ": " << dlg.lastText().toStdString();
    EXPECT_TRUE(form->RichEdit1->Vazia()) << c.nome.toStdString();
    EXPECT_TRUE(form->btAbrir->isEnabled());
  }
}

TEST_F(ValidadorTest, ArquivoIlegivelNaoMudaNada) {
  Abre(0, Grava(QStringLiteral("bom.txt"), Arquivo({S1(), S2(), S9()})));
  form->btLimpar->click();
  // A directory named like a .txt passes the extension check but cannot be read.
  const QString pastaComoArquivo = pasta.filePath(QStringLiteral("uma pasta.txt"));
  QDir().mkpath(pastaComoArquivo);
  form->rgTipoArquivo->Button(0)->click();
  // dlg.file scripts the path that the open dialog returns.
  dlg.file(pastaComoArquivo);
  form->btAbrir->click();
  // The message names the path in native form and ends the first line with ":\n", followed by the
  // reason.
  EXPECT_TRUE(dlg.lastText().startsWith(QStringLiteral("Não foi possível ler o arquivo ") +
                                        QDir::toNativeSeparators(pastaComoArquivo) + QStringLiteral(":\n")))
      << dlg.lastText().toStdString();
  // The view stays empty, and NomeArquivo still names the file opened before Limpar, so Limpar
  // does not reset it.
  EXPECT_TRUE(form->RichEdit1->Vazia());
  EXPECT_TRUE(form->NomeArquivo.endsWith(QStringLiteral("bom.txt")));
}

TEST_F(ValidadorTest, RemetenteDiferenteParaAntesDoAvisoMesmoNoReinicio) {
  // A different CNPJ at S1's columns 3 to 16 is the only change.
  Abre(0, Grava(QStringLiteral("alheio.txt"), Arquivo({S1().em(3, 14, "23456789000195"), S2(), S9()})));
  const QString esperado = QStringLiteral("CNPJ do usuário (12345678000195) incompatível com o\nindicado no arquivo como "
                                          "<CNPJ do emitente> (23456789000195)");
  // The sender check runs before the Atenção notice and the scan. It also clears the kind choice.
  form->btValidar->click();
  EXPECT_EQ(dlg.lastText(), esperado);
  EXPECT_EQ(form->rgTipoArquivo->ItemIndex(), -1);
  // Started again with the choice cleared: checked again, still nothing scanned.
  form->btValidar->click();
  EXPECT_EQ(dlg.lastText(), esperado);
  EXPECT_FALSE(dlg.wasShown(kAtencao));
  EXPECT_FALSE(form->Validado);
  // No statement with SYSDATE was recorded, so the date the scan needs was never asked of the
  // server.
  EXPECT_EQ(rec->containing(QStringLiteral("SYSDATE")).size(), 0);
}

TEST_F(ValidadorTest, EstruturaNaoReconhecidaLimpaAEscolha) {
  // A '2' in S1's last column (175) makes the structure unrecognized.
  Abre(0, Grava(QStringLiteral("estrutura.txt"), Arquivo({S1().em(175, 1, "2"), S2(), S9()})));
  form->btValidar->click();
  // The Atenção notice about QZ records comes before the refusal, so the refusal is the last text.
  // The kind is then cleared, the status reads Concluído and no finding is recorded.
  EXPECT_TRUE(dlg.texts().contains(kAtencao + QStringLiteral(" e transmissão de dados\nconsidera apenas os registros "
                                                             "indicando QZ como\nunidade da federação")));
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Arquivo objeto da validação, não\nreconhecido para este validador!"));
  EXPECT_EQ(form->rgTipoArquivo->ItemIndex(), -1);
  EXPECT_EQ(form->StatusBar1[2]->text(), QStringLiteral("Concluído"));
  EXPECT_EQ(form->cdsInconsistencias->RecordCount(), 0);
}

TEST_F(ValidadorTest, ArquivoComErrosMostraAGradeColorida) {
  Abre(0, Grava(QStringLiteral("erros.txt"),
                Arquivo({S1(), S2().em(43, 15, "0000000000000"), S2().em(29, 14, "00000000000000"),
                         S2().em(142, 2, "SP"), S9()})));
  form->btValidar->click();
  const QString fechamento = QStringLiteral(
      "V a l i d a ç ã o   C O N C L U Í D A\nTotal de linhas do arquivo: 5\n\nTotal de destinatários QZ: 2\n\nTotal "
      "de erros: 1\nTotal de avisos: 1\n\n(Obs: Avisos não inviabilizam a transmissão dos dados)\n\nClique em OK para "
      "visualizar a tabela de inconsistências");
  EXPECT_EQ(dlg.lastText(), fechamento);
  // After the closing message the window has switched to the findings tab and has cleared the kind
  // choice.
  EXPECT_TRUE(form->Validado);
  EXPECT_EQ(form->rgTipoArquivo->ItemIndex(), -1);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsInconsistencias);
  EXPECT_TRUE(AbaVisivel(form->tsInconsistencias));
  ClientDataSet *ds = form->cdsInconsistencias;
  ASSERT_EQ(ds->RecordCount(), 2);
  ds->First();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("TIPO_ERRO"))->AsString(), QStringLiteral("Aviso"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("LINHA"))->AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("POS_INICIAL"))->AsInteger(), 43);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("TIPO_ERRO"))->DisplayLabel, QStringLiteral("Ocorrência"));
  // Red for an error, sky blue for a warning, in the first column only.
  DataSetModel *m = form->dsInconsistencias;
  // Light blue for a warning and red for an error, in the first column; the error row's second
  // column is not red.
  EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_NE(m->data(m->index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_TRUE(form->btExcel->isEnabled());

  // The export asks first; No leaves it.
  dlg.no(QStringLiteral("Confirma exportação destas inconsistêncais para uma planilha Excel?"));
  form->btExcel->click();
  EXPECT_EQ(dlg.shown().last().defaultButton, int(mbNo));
  EXPECT_EQ(dlg.remaining(), 0);
}

TEST_F(ValidadorTest, ArquivoITemAGradeOrdenadaPorLinha) {
  Abre(1, Grava(QStringLiteral("lacracao.txt"),
                Arquivo({I1(), I2().em(73, 256, " CHAVE"), I2("FT020000000457").em(3, 6, "ZZ0000"), I2().em(3, 1, "1")})));
  form->btValidar->click();
  EXPECT_TRUE(dlg.lastText().contains(QStringLiteral("(Obs: Avisos não impossibilitam a geração da mídia)")));
  ClientDataSet *ds = form->cdsInconsistencias;
  ASSERT_GE(ds->RecordCount(), 4);
  int anterior = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    const int linha = int(ds->FieldByName(QStringLiteral("LINHA"))->AsInteger());
    EXPECT_GE(linha, anterior);
    anterior = linha;
  }
  EXPECT_EQ(anterior, 5); // the trailer missing, on line count + 1
}

TEST_F(ValidadorTest, ConfirmacaoEOsSeusDesfechos) {
  // Three outcomes. Cancel on a clean file. OK on a clean file. A file whose two S2 lie outside QZ
  // (SP and P-), where OK is disabled and the no-movement note is added.
  struct Caso {
    QByteArray bytes;
    bool ok;
    bool okHabilitado;
    QString nota;
    QString mensagem;
  } casos[] = {
      {Arquivo({S1(), S2(), S2("FT0100009998"), S9()}), false, true, QString(),
       QStringLiteral("Operação cancelada pelo usuário!")},
      {Arquivo({S1(), S2(), S9()}), true, true, QString(), QStringLiteral("Operação concluída!")},
      {Arquivo({S1(), S2().em(142, 2, "SP"), S2().em(142, 2, "P-"), S9()}), false, false,
       QStringLiteral("\n*** Sem movimento ***\n\n"), QStringLiteral("Transmissão não justificada.\nArquivo sem movimento!")},
  };
  for (const Caso &c : casos) {
    Abre(0, Grava(QStringLiteral("limpo.txt"), c.bytes));
    NaConfirmacao(c.ok);
    form->btValidar->click();
    // The expected QZ count counts records ending in QZ before CRLF; it is 0 when OK is disabled.
    // The line count is the number of CRLFs, since every line ends with one.
    const int qz = c.okHabilitado ? int(c.bytes.count("QZ\r\n")) : 0;
    EXPECT_EQ(textoConfirmacao,
              QStringLiteral("\n\nValidação C O N C L U Í D A\n\n\nTotal de linhas analisadas: %1\nTotal de "
                             "destinatários QZ: %2\n\nNenhum erro encontrado!\n")
                      .arg(c.bytes.count("\r\n"))
                      .arg(qz) +
                  c.nota);
    EXPECT_EQ(okHabilitado, c.okHabilitado);
    EXPECT_EQ(dlg.lastText(), c.mensagem);
    // NotaSemMovimento keeps the note appended to the confirmation text, and stays empty when
    // there is movement.
    EXPECT_EQ(form->NotaSemMovimento, c.nota);
    EXPECT_EQ(form->rgTipoArquivo->ItemIndex(), -1);
    // Limpar resets the window so the next case opens from the start.
    form->btLimpar->click();
  }
}

TEST_F(ValidadorTest, AtosRelidosACadaAtivacao) {
  // Statements are cleared so only the selects made by these activations are counted: two
  // activations, two reads.
  rec->statements.clear();
  form->FormActivate();
  form->FormActivate();
  EXPECT_EQ(rec->containing(QStringLiteral("SELECT distinct * FROM VAZORO.TBATO_HOMOLOGATORIO")).size(), 2);
  // After reading, the file-name label shows Concluído, and the title ends with the window's fixed
  // description.
  EXPECT_EQ(form->stNomeArquivo->text(), QStringLiteral("Concluído"));
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(": ECF - Informações de Inicializações e Senhas Geradas -> "
                                                          "Fabricante ECF - FISCALTEC")))
      << form->windowTitle().toStdString();
  // Activated while a request holds the connection: nothing is read then.
  dm->spc()->Open();
  form->FormActivate();
  dm->spc()->Close();
  EXPECT_EQ(rec->containing(QStringLiteral("SELECT distinct * FROM VAZORO.TBATO_HOMOLOGATORIO")).size(), 2);
  // AtosDoValidador still returns the acts from the last read: FT0201 is ECF-MFB and PX1001 has
  // the INDEFINIDO format.
  const AtosPorCodigo atos = form->AtosDoValidador();
  EXPECT_EQ(atos.value(QStringLiteral("FT0201")).tipo, QStringLiteral("ECF-MFB"));
  EXPECT_EQ(atos.value(QStringLiteral("PX1001")).formato, QStringLiteral("INDEFINIDO"));
}

TEST_F(ValidadorTest, EscNoMeioDoArquivo) {
  // Enough lines for the scan to run past its first pause for events; Esc is
  // pressed once the scan itself has gone past the second line, so that the
  // last line read is an S2 however slow the machine (the requests before
  // the scan also let the timer run).
  QByteArray bytes = S1().b + "\r\n";
  // resto is the S2 without its first 28 columns (type, code and the 20-wide number), so the
  // generated lines differ only in their number.
  const QByteArray resto = QByteArray(S2()).mid(28) + "\r\n";
  // FT01 plus eight digits, padded to the number's 20 columns, gives 300000 distinct keys.
  for (int i = 0; i < 300000; ++i)
    bytes += "S2FT0101" + ("FT01" + QByteArray::number(i).rightJustified(8, '0')).leftJustified(20, ' ') + resto;
  bytes += S9().b + "\r\n";
  Abre(0, Grava(QStringLiteral("longo.txt"), bytes));
  // A zero-interval timer fires whenever the scan lets events run. It holds Esc down once a scan
  // is running with progress past 1, then stops itself.
  QTimer esc;
  esc.setInterval(0);
  QObject::connect(&esc, &QTimer::timeout, [this, &esc] {
    if (form->Varrendo() && form->ProgressBar1->value() > 1) {
      KeyState::setKeyDown(Qt::Key_Escape, true);
      esc.stop();
    }
  });
  esc.start();
  form->btValidar->click();
  // Releasing every key keeps Esc from staying down for the tests that follow.
  KeyState::releaseAll();
  EXPECT_TRUE(dlg.wasShown(QStringLiteral("Tarefa cancelada pelo usuário!")));
  ClientDataSet *ds = form->cdsInconsistencias;
  ASSERT_EQ(ds->RecordCount(), 1);
  ds->First();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("MENSAGEM"))->AsString(),
            QStringLiteral("Última linha do arquivo deve ser do tipo S9"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("TIPO_REGISTRO"))->AsString(), QStringLiteral("S2"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("LINHA"))->AsInteger(), 300003);
}

TEST_F(ValidadorTest, AjudaEMidia) {
  RecordingShell shell;
  // The recording shell takes the place of the system one for the help opening. It is a local, so
  // the instance is reset to null before it goes out of scope.
  Shell::setInstance(&shell);
  form->btAjuda->click();
  // With no help file beside the application, only the message appears and nothing is opened.
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Arquivo de HELP não encontrado!"));
  EXPECT_TRUE(shell.opened.isEmpty());
  Grava(QStringLiteral("Validadores ECF.hlp"), "ajuda");
  form->btAjuda->click();
  EXPECT_EQ(shell.opened, QStringList{PastaAplicativo + QStringLiteral("Validadores ECF.hlp")});
  Shell::setInstance(nullptr);

  form->rgTipoArquivo->Button(0)->click();
  // An empty answer cancels the open dialog. Its caption ends in the chosen kind's source folder,
  // and the media button stays enabled afterwards.
  dlg.file(QString());
  form->btMidias->click();
  EXPECT_EQ(dlg.shown().last().kind, ScriptedDialogs::Kind::OpenFile);
  EXPECT_TRUE(dlg.shown().last().caption.endsWith(QStringLiteral("Arquivos_Fontes")));
  EXPECT_TRUE(form->btMidias->isEnabled());
}

// The window read as a person reads it: the header's labels apart from one
// another, a long finding whole in its cell's tip, the closing box's text
// whole and Esc answering its "Cancelar".
TEST_F(ValidadorTest, JanelaLegivel) {
  form->resize(1092, 614); // the demo's screen, 80 %
  Abre(1, Grava(QStringLiteral("lacracao.txt"), Arquivo({I1(), I2(), I2(), I9()})));
  // The I1 tab is made current and events are processed so the labels have their laid-out
  // positions.
  form->PageControl1->setCurrentWidget(form->tsRegistroInicial);
  form->PageControl2->setCurrentWidget(form->tsRegistroI1);
  QApplication::processEvents();
  // Each label's text where it is drawn: none runs into another.
  QList<QPair<QString, QRect>> rotulos;
  // Each label's box takes the width its text needs, not the widget's width. A label wider than
  // its text therefore does not count as overlapping.
  for (TLabeledEdit *e : form->tsRegistroI1->findChildren<TLabeledEdit *>()) {
    const QLabel *l = e->EditLabel();
    rotulos.append({l->text(), QRect(l->pos(), QSize(l->fontMetrics().horizontalAdvance(l->text()), l->height()))});
  }
  // I1 has nine layout fields, so at least nine labelled edits are expected; every pair is then
  // checked.
  ASSERT_GE(rotulos.size(), 9);
  for (int i = 0; i < rotulos.size(); ++i)
    for (int j = i + 1; j < rotulos.size(); ++j)
      EXPECT_FALSE(rotulos[i].second.intersects(rotulos[j].second))
          << rotulos[i].first.toStdString() << " / " << rotulos[j].first.toStdString();

  // The repeated key's finding names the first line; its cell's tip shows it whole.
  form->btValidar->click();
  ClientDataSet *ds = form->cdsInconsistencias;
  QString repetida;
  // Keeps the last finding that mentions a repeated key; the two equal I2 lines give one.
  for (ds->First(); !ds->Eof(); ds->Next())
    if (ds->FieldByName(QStringLiteral("MENSAGEM"))->AsString().contains(QStringLiteral("já informado na linha")))
      repetida = ds->FieldByName(QStringLiteral("MENSAGEM"))->AsString();
  ASSERT_FALSE(repetida.isEmpty()) << dlg.texts().join(u'|').toStdString();
  form->PageControl1->setCurrentWidget(form->tsInconsistencias);
  QApplication::processEvents();
  DataSetModel *m = form->dsInconsistencias;
  // The row is found by its text, because the grid's order is not assumed here.
  const int coluna = m->columnOf(QStringLiteral("MENSAGEM"));
  QModelIndex celula;
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, coluna).data().toString() == repetida)
      celula = m->index(r, coluna);
  ASSERT_TRUE(celula.isValid());
  // The tip check only matters if the cell actually cuts the text at this window size.
  ASSERT_TRUE(TextoCortadoNaCelula(form->DBGrid1, celula)) << "the column shows the whole text already";
  const QPoint ponto = form->DBGrid1->visualRect(celula).center();
  // A ToolTip help event at the cell's centre, sent to the viewport with global coordinates, as a
  // hover would send it.
  QHelpEvent dica(QEvent::ToolTip, ponto, form->DBGrid1->viewport()->mapToGlobal(ponto));
  QApplication::sendEvent(form->DBGrid1->viewport(), &dica);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), repetida.toStdString());
  QToolTip::hideText();
  form->btLimpar->click();

  // The closing box of a file without movement: its text whole, and Esc cancels.
  QStringList cortados;
  bool abertaAposEsc = true;
  // The hook runs when the confirmation opens. It collects any cut texts, presses Esc and records
  // whether the box is still visible.
  aoAbrirModal<TfConfirma_Midia>([&](TfConfirma_Midia &c) {
    cortados = TextosCortados(&c);
    QTest::keyClick(&c, Qt::Key_Escape);
    abertaAposEsc = c.isVisible();
  });
  Abre(0,
       Grava(QStringLiteral("sem_movimento.txt"), Arquivo({S1(), S2().em(142, 2, "SP"), S2().em(142, 2, "P-"), S9()})));
  // With no movement, the box answered by Esc ends in the "not justified" message.
  form->btValidar->click();
  EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u'\n').toStdString();
  EXPECT_FALSE(abertaAposEsc);
  EXPECT_EQ(dlg.lastText(), QStringLiteral("Transmissão não justificada.\nArquivo sem movimento!"));
}
