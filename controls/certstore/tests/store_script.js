// A bank page's use of the Store, run by cscript: list the personal
// certificates and export the token user's one.
var store = new ActiveXObject("zelQWCOM11.Store");
store.Open("My");
var found = store.FindCertificateInStore(0, null);
var entries = new VBArray(found).toArray();
for (var i = 0; i < entries.length; i++) {
  WScript.Echo(entries[i]);
}
for (var i = 0; i < entries.length; i++) {
  if (entries[i].indexOf("CN=Token User") >= 0) {
    WScript.Echo("EXPORT " + store.GetCertificate(i));
  }
}
