// Check digits of the registration numbers (CPF, CNPJ, state registrations,
// staff numbers, the system's own codes) and their display formats.
#include "uFunString.h"

#include "uFunStringInterno.h"

#include <cmath>
#include <initializer_list>

namespace {

using funstring::Apara;

const QString kListaUF =
    QStringLiteral("SP-QZ-RJ-RS-SC-PR-ES-DF-MT-MS-GO-TO-BA-SE-AL-PB-PE-MA-RN-CE-PI-PA-AM-AP-PN-AC-RR-RO");

bool EhDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Value of the i-th character (1-based).
int D(const QString &s, int i) { return s.at(i - 1).unicode() - '0'; }

bool UmDigitoRepetido(const QString &s) {
  for (QChar c : s)
    if (c != s.at(0))
      return false;
  return true;
}

// Σ d(primeiro + k) × pesos[k].
int SomaPonderada(const QString &s, int primeiro, std::initializer_list<int> pesos) {
  int soma = 0;
  int i = primeiro;
  for (int p : pesos)
    soma += D(s, i++) * p;
  return soma;
}

int DigitoMod11(int soma) {
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

// Products written one after another as text, then the digits of that text summed.
int SomaDosAlgarismos(int produto) {
  int soma = 0;
  for (; produto > 0; produto /= 10)
    soma += produto % 10;
  return soma;
}

bool DigitosCNPJ(const QString &c) {
  const int d13 = DigitoMod11(SomaPonderada(c, 1, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  const int d14 = DigitoMod11(SomaPonderada(c, 1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + d13 * 2);
  return D(c, 13) == d13 && D(c, 14) == d14;
}

// Home-state rule; ie holds 13 digits.
bool RegraQZ(const QString &ie) {
  const QString doze = ie.left(3) + QLatin1Char('0') + ie.mid(3, 8);
  int s = 0;
  for (int i = 1; i <= 12; ++i)
    s += SomaDosAlgarismos(D(doze, i) * (i % 2 == 1 ? 1 : 2));
  const int dv1 = s % 10 == 0 ? 0 : 10 - s % 10;
  if (D(ie, 12) != dv1)
    return false;
  const int soma2 = SomaPonderada(ie, 1, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3}) + dv1 * 2;
  return D(ie, 13) == DigitoMod11(soma2);
}

// d9 = mod-11 digit of d1..d8 × 9..2 (CE and the states that share its rule).
bool RegraCE(const QString &ie) { return D(ie, 9) == DigitoMod11(SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2})); }

bool RegraAC(const QString &ie) {
  const int d12 = DigitoMod11(SomaPonderada(ie, 1, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  if (D(ie, 12) != d12)
    return false;
  return D(ie, 13) == DigitoMod11(SomaPonderada(ie, 1, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool RegraAL(const QString &ie) {
  const int s = SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2});
  int d = (s * 10) % 11;
  if (d == 10)
    d = 0;
  return D(ie, 9) == d;
}

bool RegraAM(const QString &ie) {
  const int s = SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2});
  const int d = s <= 10 ? 11 - s : DigitoMod11(s);
  return D(ie, 9) == d;
}

bool RegraAP(const QString &ie) {
  const int n = ie.left(8).toInt();
  int p, dd;
  if (n < 3000001)
    return false;
  if (n <= 3017000) {
    p = 5;
    dd = 0;
  } else if (n <= 3019022) {
    p = 9;
    dd = 1;
  } else {
    p = 0;
    dd = 0;
  }
  const int s = p + SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2});
  int d = 11 - s % 11;
  if (d == 10)
    d = 0;
  else if (d == 11)
    d = dd;
  return D(ie, 9) == d;
}

bool RegraBA(const QString &ie) {
  const int d1 = D(ie, 1);
  const int m = (d1 <= 5 || d1 == 8) ? 10 : 11;
  const int s = SomaPonderada(ie, 1, {7, 6, 5, 4, 3, 2});
  int v = s % m == 0 ? 0 : m - s % m;
  if (v >= 10)
    v = 0;
  if (D(ie, 8) != v)
    return false;
  const int s2 = SomaPonderada(ie, 1, {8, 7, 6, 5, 4, 3}) + D(ie, 8) * 2;
  int v2 = m - s2 % m;
  if (v2 >= 10)
    v2 = 0;
  return D(ie, 7) == v2;
}

bool RegraGO(const QString &ie) {
  const int r = SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  int d;
  if (r == 0) {
    d = 0;
  } else if (r == 1) {
    const int n = ie.left(8).toInt();
    d = (n >= 10103105 && n <= 10119997) ? 1 : 0;
  } else {
    d = 11 - r;
  }
  return D(ie, 9) == d;
}

bool RegraMT(const QString &ie) {
  return D(ie, 11) == DigitoMod11(SomaPonderada(ie, 1, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool RegraPR(const QString &ie) {
  const int d9 = DigitoMod11(SomaPonderada(ie, 1, {3, 2, 7, 6, 5, 4, 3, 2}));
  if (D(ie, 9) != d9)
    return false;
  return D(ie, 10) == DigitoMod11(SomaPonderada(ie, 1, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
}

bool RegraPE(const QString &ie) {
  if (ie.size() == 9) {
    if (D(ie, 8) != DigitoMod11(SomaPonderada(ie, 1, {8, 7, 6, 5, 4, 3, 2})))
      return false;
    return D(ie, 9) == DigitoMod11(SomaPonderada(ie, 1, {9, 8, 7, 6, 5, 4, 3, 2}));
  }
  const int r = SomaPonderada(ie, 1, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  const int d = r == 0 ? 1 : (r == 1 ? 0 : 11 - r);
  return D(ie, 14) == d;
}

bool RegraRJ(const QString &ie) { return D(ie, 8) == DigitoMod11(SomaPonderada(ie, 1, {2, 7, 6, 5, 4, 3, 2})); }

bool RegraRS(const QString &ie) { return D(ie, 10) == DigitoMod11(SomaPonderada(ie, 1, {2, 9, 8, 7, 6, 5, 4, 3, 2})); }

bool RegraRO(const QString &ie) {
  if (ie.size() == 9)
    return D(ie, 9) == DigitoMod11(SomaPonderada(ie, 4, {6, 5, 4, 3, 2}));
  return D(ie, 14) == DigitoMod11(SomaPonderada(ie, 1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool RegraRR(const QString &ie) { return D(ie, 9) == SomaPonderada(ie, 1, {1, 2, 3, 4, 5, 6, 7, 8}) % 9; }

int Mod11Dez(int soma) {
  const int r = soma % 11;
  return r == 10 ? 0 : r;
}

bool RegraSP(const QString &ie) {
  if (ie.at(0) == QLatin1Char('P'))
    return D(ie, 10) == Mod11Dez(SomaPonderada(ie, 2, {1, 3, 4, 5, 6, 7, 8, 10}));
  if (D(ie, 9) != Mod11Dez(SomaPonderada(ie, 1, {1, 3, 4, 5, 6, 7, 8, 10})))
    return false;
  return D(ie, 12) == Mod11Dez(SomaPonderada(ie, 1, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

struct RegraUF {
  const char *uf;
  int tamanho;          // 0: the rule takes 9 or 14
  const char *prefixos; // two characters each, "" none
  bool (*regra)(const QString &);
};

const RegraUF kRegras[] = {
    {"AC", 13, "01", RegraAC},    {"AL", 9, "24", RegraAL}, {"AM", 9, "", RegraAM},    {"AP", 9, "03", RegraAP},
    {"BA", 8, "", RegraBA},       {"CE", 9, "", RegraCE},   {"DF", 13, "07", RegraAC}, {"ES", 9, "", RegraCE},
    {"GO", 9, "101115", RegraGO}, {"MA", 9, "12", RegraCE}, {"MT", 11, "", RegraMT},   {"MS", 9, "28", RegraCE},
    {"PA", 9, "15", RegraCE},     {"PB", 9, "", RegraCE},   {"PR", 10, "", RegraPR},   {"PE", 0, "", RegraPE},
    {"PI", 9, "", RegraCE},       {"RJ", 8, "", RegraRJ},   {"RN", 9, "", RegraAL},    {"RS", 10, "", RegraRS},
    {"RO", 0, "", RegraRO},       {"RR", 9, "24", RegraRR}, {"SC", 9, "", RegraCE},    {"SE", 9, "", RegraCE},
    {"SP", 12, "", RegraSP},      {"TO", 9, "", RegraCE},   {"QZ", 13, "", RegraQZ},
};

} // namespace

bool SoDigitos(const QString &s) {
  if (s.isEmpty())
    return false;
  for (QChar c : s)
    if (!EhDigito(c))
      return false;
  return true;
}

bool ValidaCPF(const QString &cpf) {
  if (cpf.size() != 11 || !SoDigitos(cpf) || UmDigitoRepetido(cpf))
    return false;
  const int d10 = DigitoMod11(SomaPonderada(cpf, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
  const int d11 = DigitoMod11(SomaPonderada(cpf, 1, {11, 10, 9, 8, 7, 6, 5, 4, 3}) + d10 * 2);
  return D(cpf, 10) == d10 && D(cpf, 11) == d11;
}

bool ValidaCNPJ(const QString &cnpj) {
  if (cnpj.size() != 14 || !SoDigitos(cnpj) || UmDigitoRepetido(cnpj))
    return false;
  return DigitosCNPJ(cnpj);
}

bool ValidaCNPJDigitos(const QString &cnpj) {
  if (cnpj.size() != 14)
    return false;
  QString c = cnpj;
  for (QChar &ch : c)
    if (!EhDigito(ch))
      ch = QLatin1Char('0');
  return DigitosCNPJ(c);
}

bool ValidaIEQZ(const QString &ie) {
  const QString t = Apara(ie);
  if (t.size() != 13 || !SoDigitos(t))
    return false;
  return RegraQZ(t);
}

bool ValidaIE(const QString &ie, const QString &uf) {
  static const QString proibidos = QStringLiteral(";,.:/-_\\ ");
  for (QChar c : ie)
    if (proibidos.contains(c))
      return false;
  QString t = Apara(ie);
  if (t.isEmpty())
    return false;
  for (const RegraUF &r : kRegras) {
    if (uf != QLatin1String(r.uf))
      continue;
    if (uf == QLatin1String("MT") && t.size() == 9)
      t.prepend(QStringLiteral("00"));
    int tamanho = r.tamanho;
    bool ruralSP = false;
    if (uf == QLatin1String("SP") && (t.at(0) == QLatin1Char('P') || t.at(0) == QLatin1Char('p'))) {
      tamanho = 13;
      ruralSP = true;
    }
    if (tamanho == 0 ? (t.size() != 9 && t.size() != 14) : t.size() != tamanho)
      return false;
    const QString prefixos = QLatin1String(r.prefixos);
    if (!prefixos.isEmpty()) {
      bool achou = false;
      for (int i = 0; i + 1 < prefixos.size(); i += 2)
        achou = achou || t.left(2) == prefixos.mid(i, 2);
      if (!achou)
        return false;
    }
    // The rural producer's P is the one character that is not a digit.
    if (ruralSP) {
      if (!SoDigitos(t.mid(1)))
        return false;
      t[0] = QLatin1Char('P');
    } else if (!SoDigitos(t)) {
      return false;
    }
    return r.regra(t);
  }
  return false;
}

bool ValidaNIRT(const QString &nirt) {
  const QString t = Apara(nirt);
  if (t.size() != 8 || !SoDigitos(t) || UmDigitoRepetido(t))
    return false;
  int s = 0;
  for (int i = 7, peso = 2; i >= 1; --i, peso = 3 - peso)
    s += SomaDosAlgarismos(D(t, i) * peso);
  const int dv = s % 10 == 0 ? 0 : 10 - s % 10;
  return D(t, 8) == dv;
}

bool ValidaUF(const QString &uf) { return !uf.isEmpty() && kListaUF.contains(uf); }

bool ContemSomenteDigitos(const QString &texto) {
  static const QString aceitos = QStringLiteral("0123456789:/-_");
  for (QChar c : texto)
    if (!aceitos.contains(c))
      return false;
  return true;
}

QString SomenteNumeros(const QString &texto) {
  // The decimal separator in force is the comma (set at login).
  QString r = texto;
  for (int i = int(r.size()) - 1; i >= 0; --i)
    if (!EhDigito(r.at(i)) && r.at(i) != QLatin1Char(','))
      r.remove(i, 1);
  return r;
}

QString FiltraCaracteres(const QString &texto, const QString &extras) {
  QString r;
  for (QChar c : texto)
    if (EhDigito(c) || extras.contains(c))
      r += c;
  return r;
}

QString MarcaCaracteresNaoHexadecimais(const QString &codigo) {
  static const QString hex = QStringLiteral("01234567890ABCDEF");
  QString marcado = codigo;
  bool invalido = false;
  for (QChar &c : marcado)
    if (!hex.contains(c)) {
      c = QLatin1Char('?');
      invalido = true;
    }
  if (!invalido)
    return QString();
  return QStringLiteral("O código <") + codigo + QStringLiteral("> contem caracteres inválidos") + QLatin1Char('\n') +
         QStringLiteral("nas posições indicadas por (?)") + QLatin1Char('\n') + marcado;
}

QString DigitoVerificadorDoCodigo(const QString &codigo) {
  qint64 s = 0;
  for (int i = 0; i < codigo.size(); ++i) {
    if (!EhDigito(codigo.at(i)))
      return QString();
    s += qint64(codigo.at(i).unicode() - '0') * (i + 2);
  }
  // s × 10 / 11 never falls on a half, so the rounding mode does not matter.
  const qint64 v = std::llround(double(s) * 10.0 / 11.0);
  const int e = int(v % 10);
  return QString::number(e == 0 ? 0 : 10 - e);
}

QString FormataCPF(const QString &cpf) {
  const QString t = Apara(cpf);
  if (t.size() != 11)
    return t;
  return t.left(3) + QLatin1Char('.') + t.mid(3, 3) + QLatin1Char('.') + t.mid(6, 3) + QLatin1Char('-') + t.mid(9, 2);
}

QString FormataCNPJ(const QString &cnpj) {
  if (cnpj.size() != 14)
    return cnpj;
  return cnpj.left(2) + QLatin1Char('.') + cnpj.mid(2, 6) + QLatin1Char('/') + cnpj.mid(8, 4) + QLatin1Char('-') +
         cnpj.mid(12, 2);
}

QString FormataCEP(const QString &cep) {
  const QString t = Apara(cep);
  if (t.size() != 8)
    return t;
  return t.left(2) + QLatin1Char('.') + t.mid(2, 3) + QLatin1Char('.') + t.mid(5, 3);
}

QString FormataIEQZ(const QString &ie, const QString &uf) {
  if (uf != QLatin1String("QZ") || ie.size() != 13)
    return ie;
  return ie.left(9) + QLatin1Char('-') + ie.right(4);
}

QString FormataNIRT(const QString &nirt) {
  if (nirt.size() != 8)
    return nirt;
  return nirt.left(7) + QLatin1Char('-') + nirt.right(1);
}

QString FormataCodigoComDigito(const QString &codigo) {
  if (codigo.size() != 6)
    return codigo;
  return codigo.left(5) + QLatin1Char('-') + codigo.mid(5, 1);
}

QString FormataCodigoComDigitoAut(const QString &codigo) { return FormataCodigoComDigito(codigo); }

QString FormataNumeroLacre(const QString &prefixo, const QString &numero, bool mascara) {
  const QString n = Apara(numero);
  if (n.isEmpty() || n == QLatin1String("0"))
    return QString();
  QString r;
  if (n.size() == 12) {
    r = n;
  } else if (n.size() <= 6) {
    qint64 p = 0, v = 0;
    if (!funstring::LeInt64(Apara(prefixo), p) || !funstring::LeInt64(n, v))
      return n;
    r = FormataInteiro(p, 6) + FormataInteiro(v, 6);
  } else {
    return n;
  }
  if (mascara && r.size() == 12)
    return r.left(5) + QLatin1Char('-') + r.mid(5, 1) + QLatin1Char('/') + r.right(6);
  return r;
}
