// A PIN-mailer job as an RA page prints it, run by cscript: arguments are
// the encrypted message and the vendor's card type.
var ra = new ActiveXObject("Sarvex.ctl4RA");
var encrypted = WScript.Arguments(0);
var cardType = parseInt(WScript.Arguments(1), 10);
ra.docName = "PIN mailer";
ra.initCard("12345678", cardType);
WScript.Echo("INIT " + ra.errorNo);
ra.startPrint();
WScript.Echo("START " + ra.errorNo);
ra.printMsg(200, 200, "Dear customer, your new PIN");
ra.printRandomPin(200, 400);
WScript.Echo("PIN " + ra.errorNo);
ra.printEncryptedMsg(200, 600, "Account", encrypted);
WScript.Echo("DECRYPTED " + ra.errorNo);
ra.printEncryptedMsg(200, 800, "Broken", "not base64!");
WScript.Echo("BROKEN " + ra.errorNo);
ra.endPrint();
WScript.Echo("END " + ra.errorNo);
