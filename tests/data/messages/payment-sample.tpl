;written for taliron-cli template fill: a small payment picture
YZYZ
SUBJECT: PAYMENT.RUR
DocumentID:<@ID>
:: ПЛАТЕЖНОЕ ПОРУЧЕНИЕ No.<DocNumber>
Дата: <TheDate dd.mm.yyyy>
+--------------------------------+--------------------+
| Плательщик                     | Сумма              |
| <Originator>                   | <Amount #,##0.00>  |
|                                |                    |
+--------------------------------+--------------------+
Очередь 5: <Queue =5>
Назначение: <Details>

NNNN
