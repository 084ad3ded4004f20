// SPDX-License-Identifier: GPL-3.0-or-later
#include "questionnaire_file.h"

#include <QString>

namespace ormik {

namespace {

// The texts say what each record does, so the template explains itself in the program too: an
// author who runs it sees where each text appears. Points of the first record never count, and
// the closing screen's points score the last real question; the bands meet (1, 1, 2, 2, 3), so
// each of the sums 0 to 4 gets a verdict and each verdict some sum.
const char16_t kTemplate[] =
    u"\"Вопрос 1. Замените этот текст своим вопросом, а три ответа — своими. Баллы в первой "
    u"записи не засчитываются никогда: оставьте нули.\",\"Первый ответ\",0,\"Второй ответ\",0,"
    u"\"Третий ответ\",0\r\n"
    u"\"Вопрос 2. Баллы этой записи (0, 1 и 2) получают ответы на вопрос 1: первый, второй и "
    u"третий. Так у каждой записи: её баллы — за ответ на вопрос перед ней.\",\"Первый ответ\",0,"
    u"\"Второй ответ\",1,\"Третий ответ\",2\r\n"
    u"\"Тест окончен. Нажмите кнопку, чтобы узнать результат.\",\"Готово\",0,\"Готово\",1,"
    u"\"Готово\",2\r\n"
    u"\"Ответ\",\"\",1,1,2,2,3\r\n"
    u"\"Теперь можно нажать Ответ\",\"Вывод 1: сумма баллов меньше порога 1 (здесь меньше 1).\","
    u"\"Вывод 2: сумма от порога 1 до порога 3 (здесь 1).\",\"Вывод 3: сумма от порога 3 до "
    u"порога 5 (здесь 2).\",\"Вывод 4: сумма не меньше порога 5 (здесь 3 и 4).\",\"\",\"\"\r\n";

} // namespace

QByteArray questionnaireTemplate()
{
    // The texts are Windows-1251 by construction; the converter turns them into its bytes.
    return convertToProgramEncoding(QString::fromUtf16(kTemplate).toUtf8()).bytes;
}

} // namespace ormik
