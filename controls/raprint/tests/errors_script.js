// A registration-authority page's use of the control, run by cscript:
// the version, and errorNo after failing and succeeding members.
var ra = new ActiveXObject("Sarvex.ctl4RA");
WScript.Echo("VERSION " + ra.Version);
WScript.Echo("NEW " + ra.errorNo);
ra.startPrint();
WScript.Echo("START_WITHOUT_NAME " + ra.errorNo);
ra.docName = "RA job";
WScript.Echo("DOCNAME " + ra.errorNo);
ra.initCard("123456", 1);
WScript.Echo("SHORT_PIN " + ra.errorNo);
WScript.Echo("MEDIA " + ra.getMediaID(1) + " " + ra.errorNo);
WScript.Echo("COUNT " + ra.getMediaIDCounts(1));
WScript.Echo("ALL " + ra.getAllMediaID() + " " + ra.getAllMediaIDCounts());
WScript.Echo("CHECK " + ra.checkDriver(1));
ra.getMediaID(9);
WScript.Echo("NO_VENDOR " + ra.errorNo);
