#!/usr/bin/env python3
"""Cases of the size rule's reading of C++ (.ci/sizes.py); run by .ci/layers."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sizes  # noqa: E402


def body(lines):
    """A function body of exactly `lines` lines, "{" and "}" included."""
    return '{\n' + '    ++x;\n' * (lines - 2) + '}\n'


class StripSource(unittest.TestCase):
    def test_braces_in_comments_and_literals_are_blanked_lines_kept(self):
        cases = [
            ('int a; // {\n', 'int a;'),
            ('/* {\n } */ int b;\n', 'int b;'),
            ('f("{\\"}");\n', 'f("    ");'),
            ("c = '{'; d = '\\'';\n", "c = ' '; d = '  ';"),
            ('s = R"x({ )" })x";\n', 's = R"'),
            ('s = u8R"(})";\n', 's = u8R"'),
            ("n = 1'000'000; c = '}';\n", "n = 1'000'000; c = ' ';"),
            ('#define OPEN {\\\n  more {\nint e;\n', 'int e;'),
            ('  #if X /* { */\nint g;\n', 'int g;'),
            ('extern "C" {\n', 'extern " " {'),
        ]
        for source, kept in cases:
            with self.subTest(source=source):
                out = sizes.strip_source(source)
                self.assertEqual(out.count('\n'), source.count('\n'))
                self.assertEqual(len(out), len(source))
                self.assertIn(kept, out)
                self.assertEqual(out.count('{') - out.count('}'),
                                 kept.count('{') - kept.count('}'))


class Classify(unittest.TestCase):
    def test_what_a_brace_opens(self):
        cases = [
            ('namespace', 'container'),
            ('namespace Sql::detail', 'container'),
            ('inline namespace v1', 'container'),
            ('extern " "', 'container'),
            ('class ConcatRewriter', 'container'),
            ('class X : public QObject, private Y<int>', 'container'),
            ('template <typename T, int N = 3> struct Holder final', 'container'),
            ('enum class Kind : int', 'container'),
            ('typedef struct', 'container'),
            ('void f()', 'function'),
            ('QString X::result() const', 'function'),
            ('static int g(int a = (1 + 2)) noexcept', 'function'),
            ('bool operator==(const A &a, const A &b)', 'function'),
            ('bool operator()(int a) const', 'function'),
            ('X &operator=(const X &other)', 'function'),
            ('auto f() -> std::map<int, int>', 'function'),
            ('template <class T> T get() const', 'function'),
            ('public:\n    explicit Dlg(QWidget *parent) : QDialog(parent)', 'function'),
            ('private slots: void onClick() override', 'function'),
            ('X::X() : m_a(1), m_b', 'member-init'),
            ('X::X() : m_a{}, m_b(2)', 'function'),
            ('TEST_F(SqlDialectDb, Rows)', 'function'),
            ('const auto check = []', 'function'),
            ('const auto check = [&](int a) mutable -> bool', 'function'),
            ('const Case cases[] =', 'other'),
            ('const char *names[]', 'other'),
            ('QString m_text', 'other'),
            ('static const QStringList words =', 'other'),
        ]
        for header, kind in cases:
            with self.subTest(header=header):
                self.assertEqual(sizes.classify(header), kind)


class LongFunctions(unittest.TestCase):
    def lengths(self, source, limit=120):
        with tempfile.NamedTemporaryFile('w', suffix='.cpp', delete=False) as f:
            f.write(source)
        try:
            return [(line, length) for line, length, _ in sizes.long_functions(f.name, limit)]
        finally:
            os.unlink(f.name)

    def test_a_function_is_counted_from_its_opening_to_its_closing_brace(self):
        self.assertEqual(self.lengths('void f()\n' + body(120)), [])
        self.assertEqual(self.lengths('void f()\n' + body(121)), [(2, 121)])
        self.assertEqual(self.lengths('namespace {\nint g() ' + body(130) + '}\n'), [(2, 130)])

    def test_lambdas_and_local_classes_belong_to_their_function(self):
        inner = 'auto l = [&] ' + body(60) + 'struct Local ' + body(50)
        source = 'void f()\n{\n' + inner + '}\n'
        self.assertEqual(self.lengths(source), [])
        self.assertEqual(self.lengths(source, 100), [(2, 112)])

    def test_class_bodies_and_tables_are_no_functions_their_members_are(self):
        members = 'void a() ' + body(50) + 'void b() const ' + body(50) + 'int m_x{0};\n'
        self.assertEqual(self.lengths('class C : public B\n{\npublic:\n' + members * 2 + '};\n'), [])
        table = 'const Case cases[] = {\n' + '    {1, "}"},\n' * 130 + '};\n'
        self.assertEqual(self.lengths(table), [])
        self.assertEqual(self.lengths('class C {\npublic:\n  void big() ' + body(125) + '};\n'),
                         [(3, 125)])

    def test_braces_in_a_declaration_do_not_hide_the_body(self):
        cases = [
            'QStringList values(const QString &sql, const QString &arg = {})\n',
            'X::X(QObject *parent) : QObject(parent), m_a{1}, m_b{}\n',
            'X::X() : m_list({1, 2}), m_f([] { return 1; })\n',
            'Box::Box() : Base(QStringLiteral("{"), {})\n',
        ]
        for header in cases:
            with self.subTest(header=header):
                self.assertEqual(self.lengths(header + body(125)), [(2, 125)])

    def test_unbalanced_braces_of_preprocessor_branches_are_read_past(self):
        source = '#if A\nvoid f() {\n#else\nvoid f() {\n#endif\n' + '}\n' + 'int g() ' + body(3)
        self.assertEqual(self.lengths(source), [])


if __name__ == '__main__':
    unittest.main()
