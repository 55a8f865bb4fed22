// The validation report's shape, its counting and the rules of frames 01 to
// 04 and 13, each over a record and a certificate form given as tables.
#include "validacao_fixture.h"

namespace {

void q01(Certificado &c, RelatorioDeValidacao &r) { Quadro01(c.atestado(), r); }
void q02(Certificado &c, RelatorioDeValidacao &r) { Quadro02(c.atestado(), c.contexto(), r); }
void q03(Certificado &c, RelatorioDeValidacao &r) {
  ContextoDaValidacao x = c.contexto();
  x.MotivoIntervencao = c.motivo;
  Quadro03(c.atestado(), x, &c.atos, r);
}
void q04(Certificado &c, RelatorioDeValidacao &r) {
  ContextoDaValidacao x = c.contexto();
  x.TipoDeUso = c.tipoDeUso;
  x.DataServidor = c.hoje;
  x.LacracaoResultado = c.lacracao;
  x.TagDadosComplementares = c.tag;
  x.LacracaoUAP = c.uap;
  x.LacracaoMD5 = c.md5;
  Quadro04(c.atestado(), x, r);
}
void q13(Certificado &c, RelatorioDeValidacao &r) { Quadro13(c.atestado(), r); }

} // namespace

// The report keeps each line together with its kind: textos() gives the text, QtdeErros and
// QtdeAvisos count by kind, and EscreveRelatorio colours each line by kind.
TEST(RelatorioDeValidacao, BannersAndCountingByKind) {
  RelatorioDeValidacao r;
  // A title goes out exactly as given, with no rule above it and no indent.
  r.titulo(QStringLiteral("Empresa usuária.....: Erro & Aviso Comércio Ltda"));
  // A frame banner is a rule of 125 '=', then the title, then a line of '-' as long as the title:
  // 13 dashes for "Quadro 01 - X" and 14 for "Quadro 02 - YY". The second banner also gets two
  // blank lines before it; the first one, right after the title, does not.
  r.quadro(QStringLiteral("Quadro 01 - X"));
  // erro and aviso indent their text by two spaces and put the kind word in front of it.
  r.erro(QStringLiteral("um"));
  r.quadro(QStringLiteral("Quadro 02 - YY"));
  r.aviso(QStringLiteral("dois"));
  // erros splits its text on line breaks and keeps each piece as it is. The trailing space of "a "
  // stays, no prefix is added a second time, and the empty piece after the last break is dropped.
  r.erros(QStringLiteral("  Erro - a \n  Erro - b\n"));
  // linha writes the text as given, with no indent, yet it still counts as a warning.
  r.linha(TipoDeLinha::Aviso, QStringLiteral("Aviso - sem brancos"));
  const QStringList esperado{QStringLiteral("Empresa usuária.....: Erro & Aviso Comércio Ltda"),
                             QString(125, u'='),
                             QStringLiteral("Quadro 01 - X"),
                             QStringLiteral("-------------"),
                             QStringLiteral("  Erro - um"),
                             QString(),
                             QString(),
                             QString(125, u'='),
                             QStringLiteral("Quadro 02 - YY"),
                             QStringLiteral("--------------"),
                             QStringLiteral("  Aviso - dois"),
                             QStringLiteral("  Erro - a "),
                             QStringLiteral("  Erro - b"),
                             QStringLiteral("Aviso - sem brancos")};
  EXPECT_EQ(r.textos(), esperado);
  // The company name holding "Erro" and "Aviso" counts nothing.
  EXPECT_EQ(r.QtdeErros(), 3);
  // Warnings are "dois" and the line written through linha, so two. Errors are "um", "a" and "b",
  // so three.
  EXPECT_EQ(r.QtdeAvisos(), 2);

  // Writing into an editor must give the same lines, one block per line, blank lines included.
  QTextEdit editor;
  EscreveRelatorio(r, &editor);
  EXPECT_EQ(editor.toPlainText().split(u'\n'), esperado);
  // Gives the colour of the first fragment in block number linha of the editor's document.
  const auto cor = [&editor](int linha) {
    return editor.document()->findBlockByNumber(linha).begin().fragment().charFormat().foreground().color();
  };
  // Block 0 is the title, block 4 is "  Erro - um" and block 10 is "  Aviso - dois": black, red
  // and blue.
  EXPECT_EQ(cor(0), QColor(Qt::black));
  EXPECT_EQ(cor(4), QColor(Qt::red));
  EXPECT_EQ(cor(10), QColor(Qt::blue));
  // After writing, the editor's current colour is back to black, so text added later is neither
  // red nor blue.
  EXPECT_EQ(editor.textColor(), QColor(Qt::black));
}

TEST(RelatorioDeValidacao, HeaderLines) {
  Certificado c;
  // The fixed clock makes the emission line known in advance: 14/03/2025 at 11:00:05.
  FixedClock relogio(QDateTime(QDate(2025, 3, 14), QTime(11, 0, 5)));
  // The clock and the logged user are globals. Both are put back before the first assertion, so a
  // failing ASSERT cannot leave the clock pointing at the local relogio or leave this user set for
  // later tests.
  Clock::setInstance(&relogio);
  UsuarioLogado = TUsuarioLogado();
  UsuarioLogado.IdentificadorAcesso = QStringLiteral("12345678909");
  UsuarioLogado.NomeUsuario = QStringLiteral("JOSE CARLOS PEREIRA");
  // Only the CNIEE code differs from the default record; every other header value below comes from
  // the defaults.
  c.campos[QStringLiteral("CD_ECF_CNIE")] = QStringLiteral("FT0101");
  ContextoDaValidacao x = c.contexto();
  // The active-intervention text comes out as a line of its own, at index 21.
  x.IntervencaoAtiva = QStringLiteral("Intervenção ativa");
  RelatorioDeValidacao r;
  CabecalhoDaValidacao(c.atestado(), x, r);
  Quadro01(c.atestado(), r);
  Clock::setInstance(nullptr);
  UsuarioLogado = TUsuarioLogado();
  const QStringList l = r.textos();
  ASSERT_EQ(l.size(), 26) << "a clean frame 01 writes only its banner";
  EXPECT_EQ(l[0], QString(125, u'*'));
  EXPECT_EQ(l[1], QStringLiteral("ROTINA DE VALIDAÇÃO DOS DADOS RELATIVOS À INTERVENÇÃO NO EQUIPAMENTO"));
  // Both company lines show, after the label, the registration formatted by FormataIEQZ for "QZ",
  // followed by the name.
  EXPECT_EQ(l[3], QStringLiteral("Empresa interventora: ") +
                      FormataIEQZ(QStringLiteral("1002003004154"), QStringLiteral("QZ")) +
                      QStringLiteral(" ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  EXPECT_EQ(l[4], QStringLiteral("Empresa usuária.....: ") +
                      FormataIEQZ(QStringLiteral("1002003004642"), QStringLiteral("QZ")) +
                      QStringLiteral(" Erro & Aviso Comércio Ltda"));
  EXPECT_EQ(l[5], QString(68, u'-'));
  EXPECT_EQ(l[6], QStringLiteral("Equipamento.........: FT0100000123"));
  EXPECT_EQ(l[7], QStringLiteral("Código CNIEE........: FT0101"));
  EXPECT_EQ(l[8], QStringLiteral("Ato de Registro.....: 001/2015"));
  // A field with no value still gets its label line, which ends in the space after the colon.
  EXPECT_EQ(l[15], QStringLiteral("MFD-Proteção........: "));
  EXPECT_EQ(l[17], QStringLiteral("Emissão.............: 14/03/2025 - 11:00:05"));
  EXPECT_EQ(l[18], QStringLiteral("Usuário.............: 12345678909 - JOSE CARLOS PEREIRA"));
  // Only the label is checked, because the test does not fix the version text.
  EXPECT_TRUE(l[19].startsWith(QStringLiteral("Versão do aplicativo: ")));
  EXPECT_EQ(l[21], QStringLiteral("Intervenção ativa"));
  EXPECT_EQ(l[23], QString(125, u'='));
  EXPECT_EQ(l[24], QStringLiteral("Quadro 01 - IDENTIFICAÇÃO DA EMPRESA INTERVENTORA - EMITENTE"));
  // The dash line under a banner matches the length of its title, whatever that title is.
  EXPECT_EQ(l[25], QString(l[24].size(), u'-'));
}

// Each case changes one field of a default certificate and gives the expected lines of frame 01
// and of frame 02. In these cases, fields named with EMITENTE reach only frame 01 and fields named
// with EMPRESA only frame 02.
TEST(ValidacaoQuadros01e02, Rules) {
  const struct {
    const char *campo;
    QVariant valor;
    QStringList q01, q02;
  } casos[] = {
      {"CD_EMITENTE_TCR",
       QStringLiteral("12345-"),
       {E("Termo de credenciamento: a posição 6 deve ser corresponder ao intervalo 0..9 (Use o formato 999999")},
       {}},
      {"CD_EMITENTE_TCR",
       QStringLiteral("12345"),
       {E("Termo de credenciamento: tamanho inválido! (Use o formato 999999)")},
       {}},
      {"CD_EMITENTE_TCR",
       QStringLiteral("12a456"),
       {E("Termo de credenciamento devem conter somente dígitos (Use o formato 999999)")},
       {}},
      {"CD_EMITENTE_TCR", QStringLiteral("  "), {E("Termo de credenciamento não informado!")}, {}},
      {"DS_EMITENTE_ENDERECO",
       QStringLiteral(" RUA "),
       {E("Logradouro: quantidade de caracteres insuficiente para identificação!")},
       {}},
      {"DS_EMITENTE_ENDERECO", QStringLiteral("RUA1"), {}, {}},
      {"DS_EMITENTE_ENDERECO", QVariant(), {E("Logradouro não informado!")}, {}},
      {"CD_EMITENTE_CEP", QStringLiteral("7000,100"), {E("CEP deve conter somente dígitos")}, {}},
      {"CD_EMPRESA_CEP", QStringLiteral("7000,100"), {}, {E("CEP (7000,100), deve conter somente dígitos")}},
      {"CD_EMPRESA_CEP", QStringLiteral("70.010-015"), {}, {}},
      {"CD_EMITENTE_CNPJ", QStringLiteral("11222333000182"), {E("CNPJ da empresa interventora inválido!")}, {}},
      {"SG_EMITENTE_UF", QStringLiteral("XX"), {E("Unidade da Federação inválida!")}, {}},
      {"SG_EMPRESA_UF", QStringLiteral("XX"), {}, {E("Unidade da Federação (XX), inválida!")}},
      {"CD_EMPRESA_IE",
       QStringLiteral("1002003004643"),
       {},
       {E("Inscrição Estadual da empresa interventora inválida!")}},
      {"CD_EMPRESA_IM", QString(), {}, {A("Inscrição municipal não informada!")}},
      {"NM_EMPRESA", QStringLiteral(" "), {}, {E("Nome da empresa usuária não informado!")}},
  };
  // Traced cases: "12345-" has six characters, so the length passes and position 6 fails. " RUA "
  // is counted after trimming, which leaves three characters, too few, while "RUA1" passes. Blanks
  // and null both read as not informed. Dots and a dash in a CEP pass, but a comma fails. A
  // missing IM is only a warning here.
  for (const auto &k : casos) {
    Certificado c;
    // Each case uses a fresh certificate, so only this one field differs from the defaults.
    c.campos[QString::fromLatin1(k.campo)] = k.valor;
    // The failure message names the field and the value of the case that failed.
    EXPECT_EQ(c.linhas(q01), k.q01) << k.campo << " = " << k.valor.toString().toStdString();
    EXPECT_EQ(c.linhas(q02), k.q02) << k.campo << " = " << k.valor.toString().toStdString();
  }
}

// With ISSQN set, the missing municipal registration that was only a warning in the table becomes
// an error.
TEST(ValidacaoQuadros01e02, MunicipalRegistrationAndCorrections) {
  Certificado c;
  c.campos[QStringLiteral("CD_EMPRESA_IM")] = QString();
  c.issqn = true;
  EXPECT_EQ(c.linhas(q02), QStringList{E("Inscrição municipal não informada!")});

  // A blank neighbourhood and a null UF draw no lines. Instead, frame 02 writes replacements into
  // the record: the placeholder text and "QZ".
  Certificado d;
  d.campos[QStringLiteral("DS_EMPRESA_BAIRRO")] = QStringLiteral("  ");
  d.campos[QStringLiteral("SG_EMPRESA_UF")] = QVariant();
  EXPECT_TRUE(d.linhas(q02).isEmpty());
  EXPECT_EQ(d.campos.value(QStringLiteral("DS_EMPRESA_BAIRRO")).toString(),
            QStringLiteral("Inexistente no cadastro QAL"));
  EXPECT_EQ(d.campos.value(QStringLiteral("SG_EMPRESA_UF")).toString(), QStringLiteral("QZ"));
}

// Each case starts from a default certificate that passes frame 03. textos holds the form texts
// and campos the record, and some cases set both maps.
TEST(ValidacaoQuadro03, Rules) {
  const struct {
    const char *descricao;
    std::function<void(Certificado &)> muda;
    QStringList esperado;
  } casos[] = {
      {"clean", [](Certificado &) {}, {}},
      {"unknown act: one line, the act's rules silent",
       [](Certificado &c) {
         // The act is looked up by its form text but reported by its record value. With the act
         // unknown, the brand OUTRA draws no line, so the act's own rules are skipped.
         c.textos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("999/2099");
         c.campos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("999/2099");
         c.campos[QStringLiteral("CD_ECF_MARCA")] = QStringLiteral("OUTRA");
       },
       {E("Ato de registro-QZ (999/2099), não localizado na tabela de Atos!")}},
      {"act typed in lower case found; brand compared case-sensitively",
       [](Certificado &c) {
         // Lower-case "ab/2020" still finds the act, so the lookup ignores case. Yet "Xpto" fails
         // here where "XPTO" passes in the next case. The model with spaces around it passes, so
         // the model is trimmed.
         c.textos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("ab/2020");
         c.textos[QStringLiteral("DbComboNumFab")] = QStringLiteral("AB129999");
         c.itens[QStringLiteral("DbComboNumFab")] = {QStringLiteral("AB129999")};
         c.campos[QStringLiteral("CD_ECF_MARCA")] = QStringLiteral("Xpto");
         c.campos[QStringLiteral("CD_ECF_MODELO")] = QStringLiteral(" X-1 ");
         c.campos[QStringLiteral("DS_ECF_VERSAO_SB")] = QStringLiteral("1.0");
       },
       {E("Marca do equipamento, (Xpto), inválida!")}},
      {"serial against the act's mask",
       [](Certificado &c) {
         // Against the mask AB1_9999, the serial differs only at position 4, which the message
         // marks with '?'. The expected line is written out in full instead of going through E.
         c.textos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("AB/2020");
         c.textos[QStringLiteral("DbComboNumFab")] = QStringLiteral("AB139999");
         c.itens[QStringLiteral("DbComboNumFab")] = {QStringLiteral("AB139999")};
         c.campos[QStringLiteral("CD_ECF_MARCA")] = QStringLiteral("XPTO");
         c.campos[QStringLiteral("CD_ECF_MODELO")] = QStringLiteral("X-1");
         c.campos[QStringLiteral("DS_ECF_VERSAO_SB")] = QStringLiteral("1.0");
       },
       {QStringLiteral("E|  Erro - <AB139999->AB1?9999> Número imcompatível com o formato <AB1_9999> nas posições "
                       "indicadas por <?> ")}},
      {"serial not among the items",
       [](Certificado &c) { c.itens[QStringLiteral("DbComboNumFab")] = {QStringLiteral("FT0100000124")}; },
       {E("Número de identificação do equipamento ECF não contido na lista de sua respectiva caixa de seleção!")}},
      {"serial blank",
       [](Certificado &c) { c.textos[QStringLiteral("DbComboNumFab")] = QStringLiteral(" "); },
       {E("Número de identificação do equipamento ECF não informado!")}},
      {"act blank",
       [](Certificado &c) { c.textos[QStringLiteral("CD_ECF_ATO")] = QString(); },
       {E("Ato de registro não informado!"), E("Ato de registro-QZ (001/2015), não localizado na tabela de Atos!")}},
      {"motive outside the list",
       [](Certificado &c) { c.textos[QStringLiteral("DbComboMotivo")] = QStringLiteral("09 - OUTRO"); },
       {E("Campo Motivo da intervenção não contido na lista de motivos válidos!")}},
      {"initial sealing: the refusal of the initialisation, the 00234/DR01 rule, an inactive act",
       [](Certificado &c) {
         // Motive 01 is set in both text and record, and c.motivo 1 reaches the context through
         // q03. The refusal text comes out first as its own error, before the serial line and the
         // act line.
         c.textos[QStringLiteral("DbComboMotivo")] = QStringLiteral("01 - LACRAÇÃO");
         c.campos[QStringLiteral("DS_INTERV_MOTIVO")] = QStringLiteral("01 - LACRAÇÃO");
         c.textos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("00234/2010");
         c.campos[QStringLiteral("CD_ECF_ATO")] = QStringLiteral("00234/2010");
         c.textos[QStringLiteral("DbComboNumFab")] = QStringLiteral("DR0100000001");
         c.recusaDaInicializacao = QStringLiteral("ECF já inicializado");
         c.motivo = 1;
       },
       {E("ECF já inicializado"),
        E("Número de fabricação <DR0100000001> incompatível com o respectivo formato <DR029999999999999999>"),
        E("Ato de registro-QZ (00234/2010) inativo para o Modelo FT-2000 - SB 01.00.05")}},
  };
  // Traced cases: the default serial is not among the items when they hold only FT0100000124. A
  // text of one space counts as not informed. With the act text emptied the lookup fails as well,
  // and that line quotes the record's 001/2015.
  for (const auto &k : casos) {
    Certificado c;
    k.muda(c);
    EXPECT_EQ(c.linhas(q03), k.esperado) << k.descricao;
    // Every case, clean or not, must leave exactly one value, -1, in c.modos.
    EXPECT_EQ(c.modos, QList<int>{-1}) << k.descricao;
  }
}

// Initial sealing clears the version-before in the record and the version-after text, and leaves
// the act table open on the default act 001/2015.
TEST(ValidacaoQuadro03, InitialSealingEmptiesTheVersionBefore) {
  Certificado c;
  c.textos[QStringLiteral("DbComboMotivo")] = QStringLiteral("01 - LACRAÇÃO");
  c.textos[QStringLiteral("dbComboSBapos")] = QStringLiteral("01.00.05");
  c.campos[QStringLiteral("DS_DISP_VSB_ANTES")] = QStringLiteral("01.00.04");
  c.linhas(q03);
  EXPECT_TRUE(c.campos.value(QStringLiteral("DS_DISP_VSB_ANTES")).isNull());
  EXPECT_TRUE(c.textos.value(QStringLiteral("dbComboSBapos")).isEmpty());
  EXPECT_TRUE(c.atos.Active());
  EXPECT_EQ(c.atos.FieldByName(QStringLiteral("CD_ATO_HOMOLOGATORIO"))->AsString(), QStringLiteral("001/2015"));
}

TEST(ValidacaoQuadro04, Rules) {
  // dia takes day, month and year in that order; hour and minute default to midnight.
  const auto dia = [](int d, int m, int y, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
  const struct {
    const char *descricao;
    std::function<void(Certificado &)> muda;
    QStringList esperado;
  } casos[] = {
      {"clean", [](Certificado &) {}, {}},
      {"ended 30 days ago",
       [&](Certificado &c) {
         // 30 days before today draws no line. The next case, one day earlier, gets the warning,
         // so it fires at 31 days.
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(12, 2, 2025);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(12, 2, 2025);
       },
       {}},
      {"ended 31 days ago",
       [&](Certificado &c) {
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(11, 2, 2025);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(11, 2, 2025);
       },
       {A("Data atual excede 31 dias da data de término do serviço!")}},
      {"start one minute ahead on the same day",
       [&](Certificado &c) {
         // The start at 10:16 is after the server time. The end at midnight the same day draws no
         // "end before start", because that check compares days; the case two below shows it
         // firing with an end one day earlier.
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(14, 3, 2025, 10, 16);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(14, 3, 2025);
       },
       {E("Data de início  do serviço maior que data atual!")}},
      {"end tomorrow",
       [&](Certificado &c) { c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(15, 3, 2025); },
       {E("Data de término do serviço maior que data atual!")}},
      {"end before start",
       [&](Certificado &c) {
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(14, 3, 2025, 9, 0);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(13, 3, 2025);
       },
       {E("Data de término do serviço menor que data de início!")}},
      {"31 days of service",
       [&](Certificado &c) {
         // 11/02 to 14/03 is 31 days, so the interval warning fires. Since the end is today, the
         // 31-days-from-today warning does not.
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(11, 2, 2025);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(14, 3, 2025);
       },
       {A("Intervalo entre data de início e fim  do serviço igual a 31 dias!")}},
      {"start before 01/08/2011",
       [&](Certificado &c) {
         // Each date before 01/08/2011 gets its own error, and the old end date draws no 31-day
         // warning.
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = dia(31, 7, 2011);
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = dia(31, 7, 2011);
       },
       {E("Data de início do serviço anterior a 01/08/2011!"), E("Data de término do serviço anterior a 01/08/2011!")}},
      {"dates blank and unreadable",
       [&](Certificado &c) {
         // A blank text counts as not informed. "31/02/2025" is not a real date and draws the
         // format message.
         c.campos[QStringLiteral("DT_INTERV_INICIO")] = QStringLiteral("  ");
         c.campos[QStringLiteral("DT_INTERV_TERMINO")] = QStringLiteral("31/02/2025");
       },
       {E("Data de início do serviço não informada!"),
        E("Data de término do serviço não informada corretamente - Use o formato dd/mm/aaaa!")}},
      {"invalid place: two errors",
       [&](Certificado &c) { c.textos[QStringLiteral("DbComboLocal")] = QStringLiteral("3 - OUTRO"); },
       {E("Local da intervenção (1 - ESTABELECIMENTO DO USUÁRIO) inválido!"),
        E("Local da execução do serviço (102 - LIMPEZA) inválido!")}},
      {"service 101 without the applied SB seal",
       [&](Certificado &c) {
         // Even with a leading space, the record value reads as code 101, so the applied SB seal
         // becomes required.
         c.campos[QStringLiteral("DS_INTERV_SERVICO")] = QStringLiteral(" 101 - TROCA SB");
         c.textos[QStringLiteral("DBComboServico")] = QStringLiteral("101 - TROCA SB");
       },
       {E("Lacre SB Aplicado não informado para serviço executado com código igual a 101!")}},
      {"service 101 with the same SB seal removed and applied",
       [&](Certificado &c) {
         c.campos[QStringLiteral("DS_INTERV_SERVICO")] = QStringLiteral("101 - TROCA SB");
         c.textos[QStringLiteral("DBComboServico")] = QStringLiteral("101 - TROCA SB");
         // The same seal, 77, removed and applied, fails for service 101.
         c.campos[QStringLiteral("NR_LAC_INT_SB_APLICADA")] = QStringLiteral("77");
         c.campos[QStringLiteral("NR_LAC_INT_SB_REMOVIDA")] = QStringLiteral("77");
       },
       {E("Lacres SB Removido e Aplicado devem ser diferentes para serviço executado no código 101!")}},
      {"service 101 outside fiscal use",
       [&](Certificado &c) {
         // With use type 2, the service 101 rules stay silent, and so does the rule for a missing
         // previous certificate.
         c.tipoDeUso = 2;
         c.campos[QStringLiteral("DS_INTERV_SERVICO")] = QStringLiteral("101 - TROCA SB");
         c.textos[QStringLiteral("DBComboServico")] = QStringLiteral("101 - TROCA SB");
         c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = QVariant();
       },
       {}},
      {"previous certificate not a number, company missing",
       [&](Certificado &c) {
         // "12A" fails the digit check, and an empty company counts as not informed.
         c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = QStringLiteral("12A");
         c.campos[QStringLiteral("NM_INTERV_EMP_ANTERIOR")] = QString();
       },
       {E("Atestado anterior deve conter somente dígitos. Zeros à esquerda não exigidos!"),
        E("Empresa anterior não informada!")}},
      {"previous certificate typed (negative): the shared digit check accepts the sign",
       [&](Certificado &c) { c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = qlonglong(-1234); },
       {}},
      {"previous certificate missing",
       [&](Certificado &c) { c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = QVariant(); },
       {E("Atestado anterior não informado!")}},
      {"service outside the list",
       [&](Certificado &c) { c.textos[QStringLiteral("DBComboServico")] = QStringLiteral("999 - X"); },
       {E("Campo Serviço principal não contido na lista de serviços válidos!")}},
  };
  // Each case starts from a default certificate that passes frame 04.
  for (const auto &k : casos) {
    Certificado c;
    k.muda(c);
    EXPECT_EQ(c.linhas(q04), k.esperado) << k.descricao;
  }
}

// lacracao sets motive 01 and clears the previous certificate and the previous company, since the
// last case shows that this motive must not carry them.
TEST(ValidacaoQuadro04, InitialSealingData) {
  const auto lacracao = [](Certificado &c) {
    c.campos[QStringLiteral("DS_INTERV_MOTIVO")] = QStringLiteral("01 - LACRAÇÃO");
    c.campos[QStringLiteral("ID_INTERV_ATS_ANTERIOR")] = QVariant();
    c.campos[QStringLiteral("NM_INTERV_EMP_ANTERIOR")] = QVariant();
  };
  const QString pendentes = E("Dados complementares de PAF/UAP não informados! Clique em <Dados complementares>");
  const struct {
    int resultado, tag;
    const char *uap, *md5, *empresaAnterior;
    QStringList esperado;
  } casos[] = {
      {0, 0, "", "", nullptr, {pendentes}},
      {2, 0, "", "", nullptr, {pendentes}},
      {1, 1, "", "", nullptr, {pendentes}},
      {1, 0, "", "", nullptr, {}},
      {1,
       0,
       "UAP-1 - X",
       "ABCDEF 1",
       nullptr,
       {E("Detectado concomitância entre <Ato UAP> e <MD5>! Verifique a tela de <Dados Complementares>")}},
      {1, 0, "UAP-1", "ABCDEF", nullptr, {}},
      {1,
       0,
       "",
       "",
       "EMPRESA X",
       {E("Empresa anterior não justificada para código do motivo da intervenção = 01!"),
        E("Atestado anterior não justificado para código do motivo da intervenção = 01!")}},
  };
  // Traced cases: sealing result 0 or 2 gives the pending line, and so does result 1 with tag 1.
  // Result 1 with tag 0 and empty UAP and MD5 is clean. "UAP-1 - X" with "ABCDEF 1" draws the
  // concomitance error, while "UAP-1" with "ABCDEF" does not.
  for (const auto &k : casos) {
    Certificado c;
    lacracao(c);
    c.lacracao = k.resultado;
    c.tag = k.tag;
    c.uap = QString::fromUtf8(k.uap);
    c.md5 = QString::fromUtf8(k.md5);
    // A previous company goes into both the record and the combo text. With motive 01 this draws
    // two errors, one for the company and one for the certificate.
    if (k.empresaAnterior) {
      c.campos[QStringLiteral("NM_INTERV_EMP_ANTERIOR")] = QString::fromUtf8(k.empresaAnterior);
      c.textos[QStringLiteral("dbComboEmpresaAnterior")] = QString::fromUtf8(k.empresaAnterior);
    }
    EXPECT_EQ(c.linhas(q04), k.esperado) << k.resultado << "/" << k.tag << "/" << k.uap;
    // The complementary-data button is enabled exactly in the cases that expect the pending line.
    EXPECT_EQ(c.habilitados.value(QStringLiteral("btDadosComplementares")), k.esperado.contains(pendentes))
        << k.resultado << "/" << k.tag;
  }
}

// The default technician passes. A wrong CPF, a blank identity and a null name each give one error
// that quotes the value: the blank as " " and the null as empty.
TEST(ValidacaoQuadro13, Rules) {
  Certificado c;
  EXPECT_TRUE(c.linhas(q13).isEmpty());
  c.campos[QStringLiteral("CD_TECNICO_CPF")] = QStringLiteral("12345678900");
  c.campos[QStringLiteral("CD_TECNICO_IDENTIDADE")] = QStringLiteral(" ");
  c.campos[QStringLiteral("NM_TECNICO_NOME")] = QVariant();
  EXPECT_EQ(c.linhas(q13), (QStringList{E("CPF do técnico interventor (12345678900), inválido!"),
                                        E("Identidade do técnico interventor ( ), não informada"),
                                        E("Nome do técnico interventor (), inválido!")}));
}
