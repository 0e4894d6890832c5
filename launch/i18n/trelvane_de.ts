<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>FileHistory</name>
    <message>
        <source>Could not keep the earlier version of %1 as %2: %3</source>
        <translation>Die vorige Fassung von %1 konnte nicht als %2 aufbewahrt werden: %3</translation>
    </message>
    <message>
        <source>Could not keep the earlier version of %1 in %2: %3</source>
        <translation>Die vorige Fassung von %1 konnte nicht in %2 aufbewahrt werden: %3</translation>
    </message>
    <message>
        <source>Could not record what was saved to %1 in %2: %3</source>
        <translation>Was in %1 gespeichert wurde, konnte nicht in %2 vermerkt werden: %3</translation>
    </message>
</context>
<context>
    <name>InPlaceEdit</name>
    <message>
        <source>no encoder for %1</source>
        <translation>kein Kodierer für %1</translation>
    </message>
    <message>
        <source>an element holds more than a text</source>
        <translation>ein Element enthält mehr als einen Text</translation>
    </message>
    <message>
        <source>a new node that is not an element</source>
        <translation>ein neuer Knoten, der kein Element ist</translation>
    </message>
    <message>
        <source>an element name the file&apos;s encoding cannot hold</source>
        <translation>ein Elementname, den die Kodierung der Datei nicht fassen kann</translation>
    </message>
    <message>
        <source>a new node before one that was there</source>
        <translation>ein neuer Knoten vor einem, der schon da war</translation>
    </message>
    <message>
        <source>a new setting before one that was there</source>
        <translation>eine neue Einstellung vor einer, die schon da war</translation>
    </message>
    <message>
        <source>the setting %1 holds more than a text</source>
        <translation>die Einstellung %1 enthält mehr als einen Text</translation>
    </message>
    <message>
        <source>two changes touch the same bytes</source>
        <translation>zwei Änderungen berühren dieselben Bytes</translation>
    </message>
    <message>
        <source>the edited file would not read to the changed list (%1)</source>
        <translation>die bearbeitete Datei ergäbe beim Lesen nicht die geänderte Liste (%1)</translation>
    </message>
    <message>
        <source>the file&apos;s elements were not found</source>
        <translation>die Elemente der Datei wurden nicht gefunden</translation>
    </message>
    <message>
        <source>the file&apos;s elements differ from the list read</source>
        <translation>die Elemente der Datei weichen von der gelesenen Liste ab</translation>
    </message>
    <message>
        <source>the list was rearranged</source>
        <translation>die Liste wurde umgebaut</translation>
    </message>
    <message>
        <source>a node added below an entry&apos;s settings</source>
        <translation>ein Knoten unterhalb der Einstellungen eines Eintrags hinzugefügt</translation>
    </message>
    <message>
        <source>a node taken out that is not an element of the file&apos;s top levels</source>
        <translation>ein Knoten entfernt, der kein Element der oberen Ebenen der Datei ist</translation>
    </message>
    <message>
        <source>a value changed below an entry&apos;s settings</source>
        <translation>ein Wert unterhalb der Einstellungen eines Eintrags geändert</translation>
    </message>
    <message>
        <source>the change cannot be made in place: %1</source>
        <translation>die Änderung lässt sich nicht in den Bytes der Datei machen: %1</translation>
    </message>
</context>
<context>
    <name>KeptVersion</name>
    <message>
        <source>as this program saved it</source>
        <translation>wie dieses Programm sie gespeichert hat</translation>
    </message>
    <message>
        <source>before a save</source>
        <translation>vor dem Speichern</translation>
    </message>
    <message>
        <source>another program&apos;s version</source>
        <translation>Version eines anderen Programms</translation>
    </message>
    <message>
        <source>damaged file</source>
        <translation>beschädigte Datei</translation>
    </message>
    <message>
        <source>as read at start</source>
        <translation>beim Start gelesen</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it is too large</source>
        <translation>sie ist zu groß</translation>
    </message>
    <message>
        <source>it is not a launch file</source>
        <translation>es ist keine Startdatei</translation>
    </message>
</context>
<context>
    <name>LaunchFile</name>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Could not record what was saved to %1: %2</source>
        <translation>Was in %1 gespeichert wurde, konnte nicht vermerkt werden: %2</translation>
    </message>
    <message>
        <source>Could not keep the version of %1 that this save replaced: %2</source>
        <translation>Die Fassung von %1, die dieses Speichern ersetzt hat, konnte nicht aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>Could not keep a copy of the unreadable file %1 as %2: %3</source>
        <translation>Von der unlesbaren Datei %1 konnte keine Kopie %2 angelegt werden: %3</translation>
    </message>
    <message>
        <source>The header value &quot;%1&quot; holds a character that cannot be written to the launch file.</source>
        <translation>Der Kopfwert &quot;%1&quot; enthält ein Zeichen, das nicht in die Startdatei geschrieben werden kann.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid element name; the launch file was not written.</source>
        <translation>&quot;%1&quot; ist kein gültiger Elementname; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; holds a character that cannot be written to the launch file; the launch file was not written.</source>
        <translation>Der Wert von &quot;%1&quot; enthält ein Zeichen, das nicht in die Startdatei geschrieben werden kann; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>The comment &quot;%1&quot; holds &quot;--&quot; or ends with &quot;-&quot;, which a comment cannot carry; the launch file was not written.</source>
        <translation>Der Kommentar &quot;%1&quot; enthält &quot;--&quot; oder endet mit &quot;-&quot;, was ein Kommentar nicht tragen kann; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>The CDATA section &quot;%1&quot; holds &quot;]]&gt;&quot;, which a CDATA section cannot carry; the launch file was not written.</source>
        <translation>Der CDATA-Abschnitt &quot;%1&quot; enthält &quot;]]&gt;&quot;, was ein CDATA-Abschnitt nicht tragen kann; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Could not write %1: it is a link to %2, which does not exist.</source>
        <translation>%1 konnte nicht geschrieben werden: es ist eine Verknüpfung auf %2, das es nicht gibt.</translation>
    </message>
    <message>
        <source>Could not write %1: it is a link to %2, which is not a regular file.</source>
        <translation>%1 konnte nicht geschrieben werden: es ist eine Verknüpfung auf %2, das keine gewöhnliche Datei ist.</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>another program changed it while it was being saved; nothing was written. Save again to keep that program&apos;s version as a copy.</source>
        <translation>ein anderes Programm hat sie während des Speicherns geändert; es wurde nichts geschrieben. Erneut speichern bewahrt die Fassung jenes Programms als Kopie auf.</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Could not keep a copy of %1, which another program changed while it was open, as %2: %3</source>
        <translation>Von %1, das ein anderes Programm während der Bearbeitung geändert hat, konnte keine Kopie %2 angelegt werden: %3</translation>
    </message>
    <message>
        <source>Another program changed %1 while it was open. Its version is kept as %2.</source>
        <translation>Ein anderes Programm hat %1 während der Bearbeitung geändert. Dessen Fassung ist als %2 aufbewahrt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid processing instruction target; the launch file was not written.</source>
        <translation>&quot;%1&quot; ist kein gültiges Ziel einer Verarbeitungsanweisung; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>The processing instruction &quot;%1&quot; holds &quot;?&gt;&quot; or starts with a blank, which it cannot carry; the launch file was not written.</source>
        <translation>Die Verarbeitungsanweisung &quot;%1&quot; enthält &quot;?&gt;&quot; oder beginnt mit einem Leerzeichen, was sie nicht tragen kann; die Startdatei wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>not UTF-16</source>
        <translation>kein UTF-16</translation>
    </message>
    <message>
        <source>byte 0x%1 at offset %2 is not %3</source>
        <translation>Byte 0x%1 an Stelle %2 ist kein %3</translation>
    </message>
    <message>
        <source>document type declarations are not accepted</source>
        <translation>Dokumenttyp-Deklarationen werden nicht angenommen</translation>
    </message>
    <message>
        <source>unresolved entity reference</source>
        <translation>unaufgelöster Entitätsverweis</translation>
    </message>
    <message>
        <source>elements nested deeper than %1 levels</source>
        <translation>Elemente tiefer als %1 Ebenen verschachtelt</translation>
    </message>
    <message>
        <source>larger than %1 MiB</source>
        <translation>größer als %1 MiB</translation>
    </message>
    <message>
        <source>more than %1 elements</source>
        <translation>mehr als %1 Elemente</translation>
    </message>
    <message>
        <source>line %1, column %2: %3</source>
        <translation>Zeile %1, Spalte %2: %3</translation>
    </message>
    <message>
        <source>no document element</source>
        <translation>kein Dokumentelement</translation>
    </message>
    <message>
        <source>line %1 holds bytes that are not %2</source>
        <translation>Zeile %1 enthält Bytes, die kein %2 sind</translation>
    </message>
    <message>
        <source>line %1 holds a NUL character</source>
        <translation>Zeile %1 enthält ein NUL-Zeichen</translation>
    </message>
    <message>
        <source>an element with more than %1 attributes</source>
        <translation>ein Element mit mehr als %1 Attributen</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>out of memory while reading</source>
        <translation>beim Lesen reichte der Speicher nicht</translation>
    </message>
    <message>
        <source>line %1 reads to another node than expected</source>
        <translation>Zeile %1 ergibt beim Lesen einen anderen Knoten als erwartet</translation>
    </message>
    <message>
        <source>the document element&apos;s header differs</source>
        <translation>der Kopf des Dokumentelements weicht ab</translation>
    </message>
</context>
<context>
    <name>LaunchFileLock</name>
    <message>
        <source>Could not lock %1 against other changes (lock file %2): %3</source>
        <translation>%1 konnte nicht gegen andere Änderungen gesperrt werden (Sperrdatei %2): %3</translation>
    </message>
    <message>
        <source>another run of the program (process %1) is changing it and did not finish within %2 seconds</source>
        <translation>ein anderer Lauf des Programms (Prozess %1) ändert sie und ist nicht innerhalb von %2 Sekunden fertig geworden</translation>
    </message>
    <message>
        <source>the program has no data folder</source>
        <translation>das Programm hat keinen Datenordner</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>another run of the program is changing it and did not finish within %1 seconds</source>
        <translation>ein anderer Lauf des Programms ändert sie und ist nicht innerhalb von %1 Sekunden fertig geworden</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a link</source>
        <translation>eine Verknüpfung</translation>
    </message>
    <message>
        <source>a pipe</source>
        <translation>eine Pipe</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>the lock file is not a regular file but %1; remove it</source>
        <translation>die Sperrdatei ist keine gewöhnliche Datei, sondern %1; entfernen Sie sie</translation>
    </message>
</context>
<context>
    <name>ListDifference</name>
    <message>
        <source>an entry without a Name</source>
        <translation>ein Eintrag ohne Name</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Added %1</source>
        <translation>Hinzugefügt: %1</translation>
    </message>
    <message>
        <source>Removed %1</source>
        <translation>Entfernt: %1</translation>
    </message>
    <message>
        <source>The whole list</source>
        <translation>Die ganze Liste</translation>
    </message>
    <message>
        <source>%1: %2 changed from &quot;%3&quot; to &quot;%4&quot;</source>
        <translation>%1: %2 von &quot;%3&quot; auf &quot;%4&quot; geändert</translation>
    </message>
    <message>
        <source>%1: %2 added as &quot;%3&quot;</source>
        <translation>%1: %2 als &quot;%3&quot; hinzugefügt</translation>
    </message>
    <message>
        <source>%1: %2 removed, was &quot;%3&quot;</source>
        <translation>%1: %2 entfernt, war &quot;%3&quot;</translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>it is a link</source>
        <translation>es ist eine Verknüpfung</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
</context>
<context>
    <name>ShownStructure</name>
    <message>
        <source>Name: %1</source>
        <translation>Name: %1</translation>
    </message>
    <message>
        <source>Path: %1</source>
        <translation>Pfad: %1</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>deaktiviert</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Also listed above: started twice</source>
        <translation>Schon weiter oben eingetragen: wird zweimal gestartet</translation>
    </message>
    <message>
        <source>The whole list is disabled: the simulator starts none of these add-ons.</source>
        <translation>Die ganze Liste ist abgeschaltet: der Simulator startet keines dieser AddOns.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>New AddOn</source>
        <translation>Neues AddOn</translation>
    </message>
    <message>
        <source>Adds entries for a new addon</source>
        <translation>Ergänzt die Einträge für ein neues AddOn</translation>
    </message>
    <message>
        <source>Del AddOn</source>
        <translation>Lösche AddOn</translation>
    </message>
    <message>
        <source>Removes entries of the specified addon</source>
        <translation>Entfernt die Einträge des nebenstehenden AddOns</translation>
    </message>
    <message>
        <source>Opens a window to search the addon</source>
        <translation>Öffnet ein Fenster zum Suchen des AddOns</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Closes the program with a request for saving the structure</source>
        <translation>Beendet das Programm mit der Abfrage zum Speichern der Struktur</translation>
    </message>
    <message>
        <source>Clear Structure</source>
        <translation>Lösche Struktur</translation>
    </message>
    <message>
        <source>Clears the structure and defines a new</source>
        <translation>Löscht die Struktur und legt eine neue an</translation>
    </message>
    <message>
        <source>Hint for making changes in dll.xml</source>
        <translation>Hinweis zum Ändern der dll.xml</translation>
    </message>
    <message>
        <source>Create a new link.
Add the start option -d in the properties of the link at the end of the command line</source>
        <translation>Erzeugen Sie eine neue Verknüpfung.
Ergänzen Sie in den Eigenschaften die Startoption -d am Ende der Befehlszeile</translation>
    </message>
    <message>
        <source>The elements of the launch file. Select one to edit its value.</source>
        <translation>Die Elemente der Startdatei. Wählen Sie eines aus, um seinen Wert zu ändern.</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>The selected element&apos;s value. Every change is kept at once.</source>
        <translation>Der Wert des gewählten Elements. Jede Änderung wird sofort übernommen.</translation>
    </message>
    <message>
        <source>Ticked means True. The value is kept when the box loses the focus.</source>
        <translation>Angekreuzt bedeutet True. Der Wert wird übernommen, wenn das Kästchen den Fokus verliert.</translation>
    </message>
    <message>
        <source>Browse for the add-on&apos;s file</source>
        <translation>Datei des AddOns suchen</translation>
    </message>
    <message>
        <source>Header of the launch file</source>
        <translation>Kopfzeile der Startdatei</translation>
    </message>
    <message>
        <source>Name of the selected add-on</source>
        <translation>Name des gewählten AddOns</translation>
    </message>
    <message>
        <source>Web page of %1</source>
        <translation>Webseite von %1</translation>
    </message>
    <message>
        <source>Opens %1 in the web browser. F1 opens it too.</source>
        <translation>Öffnet %1 im Webbrowser. F1 öffnet sie ebenfalls.</translation>
    </message>
    <message>
        <source>Structure of %1</source>
        <translation>Struktur der %1</translation>
    </message>
    <message>
        <source>Removes the entries of the add-on %1</source>
        <translation>Entfernt die Einträge des AddOns %1</translation>
    </message>
    <message>
        <source>Value of %1</source>
        <translation>Wert von %1</translation>
    </message>
    <message>
        <source>The %1 simulator&apos;s %2 is there too: &quot;%3&quot; in the tree&apos;s menu opens it.</source>
        <translation>Die %2 des Simulators %1 gibt es auch: „%3“ im Menü der Baumansicht öffnet sie.</translation>
    </message>
    <message>
        <source>%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved under this name would. It is shown as it is.</source>
        <translation>%1 enthält SimConnect-Einstellungen und keine AddOn-Einträge, wie eine unter diesem Namen gespeicherte SimConnect.xml. Sie wird angezeigt, wie sie ist.</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Open the program&apos;s folder</source>
        <translation>Ordner des Programms öffnen</translation>
    </message>
    <message>
        <source>Copy path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Open the %1 simulator&apos;s %2</source>
        <translation>%2 des Simulators %1 öffnen</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>Its changes are in the saved list as well:</source>
        <translation>Seine Änderungen sind auch in der gespeicherten Liste:</translation>
    </message>
    <message>
        <source>Another program changed %1 since this program saved it on %2:</source>
        <translation>Ein anderes Programm hat %1 geändert, seit dieses Programm sie am %2 gespeichert hat:</translation>
    </message>
    <message>
        <source>&quot;Versions&quot; (Ctrl+H, or the tree&apos;s menu) has the list as it was.</source>
        <translation>„Versionen“ (Strg+H oder das Menü der Baumansicht) zeigt die Liste, wie sie war.</translation>
    </message>
    <message>
        <source>Versions of this file…</source>
        <translation>Versionen dieser Datei…</translation>
    </message>
</context>
<context>
    <name>VersionsDialog</name>
    <message>
        <source>Versions</source>
        <translation>Versionen</translation>
    </message>
    <message>
        <source>No earlier version of this file is kept yet. Each save keeps the one it replaces.</source>
        <translation>Von dieser Datei ist noch keine frühere Version aufbewahrt. Jedes Speichern bewahrt die auf, die es ersetzt.</translation>
    </message>
    <message>
        <source>Earlier versions of this file, newest first:</source>
        <translation>Frühere Versionen dieser Datei, die neueste zuerst:</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Einträge</translation>
    </message>
    <message>
        <source>Earlier versions</source>
        <translation>Frühere Versionen</translation>
    </message>
    <message>
        <source>%1, damaged</source>
        <translation>%1, beschädigt</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>&amp;Put this list back</source>
        <translation>Diese &amp;Liste zurückholen</translation>
    </message>
    <message>
        <source>The list on screen becomes this version&apos;s list, as one step that Ctrl+Z takes back. Nothing is written before you save.</source>
        <translation>Die Liste auf dem Bildschirm wird zur Liste dieser Version, in einem Schritt, den Strg+Z zurücknimmt. Geschrieben wird erst, wenn Sie speichern.</translation>
    </message>
    <message>
        <source>The list on screen is the same as this version.</source>
        <translation>Die Liste auf dem Bildschirm ist dieselbe wie in dieser Version.</translation>
    </message>
    <message>
        <source>What the list on screen has changed since this version:</source>
        <translation>Was sich in der Liste auf dem Bildschirm seit dieser Version geändert hat:</translation>
    </message>
    <message>
        <source>This file is damaged: its list is what could be read of it.</source>
        <translation>Diese Datei ist beschädigt: ihre Liste ist das, was davon lesbar war.</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>%1 was not changed: %2</source>
        <translation>%1 wurde nicht geändert: %2</translation>
    </message>
    <message>
        <source>Edit dll.xml instead of exe.xml.</source>
        <translation>dll.xml statt exe.xml bearbeiten.</translation>
    </message>
    <message>
        <source>Edit this launch file instead of the simulator&apos;s.</source>
        <translation>Diese Startdatei statt der des Simulators bearbeiten.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>add: the entry&apos;s Name.</source>
        <translation>add: der Name des Eintrags.</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>add: the entry&apos;s Path, the add-on&apos;s program or library.</source>
        <translation>add: der Path des Eintrags, das Programm oder die Bibliothek des Add-ons.</translation>
    </message>
    <message>
        <source>text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>add: the program gets a console window of its own (exe.xml only).</source>
        <translation>add: das Programm bekommt ein eigenes Konsolenfenster (nur exe.xml).</translation>
    </message>
    <message>
        <source>add: the simulator does not start the entry itself.</source>
        <translation>add: der Simulator startet den Eintrag nicht selbst.</translation>
    </message>
    <message>
        <source>command [NAME|N]</source>
        <translation>Befehl [NAME|N]</translation>
    </message>
    <message>
        <source>No command given.</source>
        <translation>Kein Befehl angegeben.</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;.</source>
        <translation>Unbekannter Befehl &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The option --%1 does not go with the command %2.</source>
        <translation>Die Option --%1 passt nicht zum Befehl %2.</translation>
    </message>
    <message>
        <source>The command %1 takes one Name.</source>
        <translation>Der Befehl %1 erwartet genau einen Namen.</translation>
    </message>
    <message>
        <source>The Name must not be empty.</source>
        <translation>Der Name darf nicht leer sein.</translation>
    </message>
    <message>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>Unerwartetes Argument &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The option --file needs a path.</source>
        <translation>Die Option --file braucht einen Pfad.</translation>
    </message>
    <message>
        <source>The command add needs --name with a Name.</source>
        <translation>Der Befehl add braucht --name mit einem Namen.</translation>
    </message>
    <message>
        <source>The command add needs --path with a Path.</source>
        <translation>Der Befehl add braucht --path mit einem Pfad.</translation>
    </message>
    <message>
        <source>The options --args and --new-console are for exe.xml only: dll.xml entries have no CommandLine and no NewConsole.</source>
        <translation>Die Optionen --args und --new-console gelten nur für exe.xml: Einträge in dll.xml haben weder CommandLine noch NewConsole.</translation>
    </message>
    <message>
        <source>named with --file</source>
        <translation>mit --file angegeben</translation>
    </message>
    <message>
        <source>Windows path: %1</source>
        <translation>Windows-Pfad: %1</translation>
    </message>
    <message>
        <source>Local path: %1</source>
        <translation>Lokaler Pfad: %1</translation>
    </message>
    <message>
        <source>Why: %1</source>
        <translation>Warum: %1</translation>
    </message>
    <message>
        <source>%1 does not exist: there are no entries.</source>
        <translation>%1 gibt es nicht: es gibt keine Einträge.</translation>
    </message>
    <message>
        <source>disabled</source>
        <translation>deaktiviert</translation>
    </message>
    <message>
        <source>enabled</source>
        <translation>aktiviert</translation>
    </message>
    <message>
        <source>file found</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>file not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>%1 in %2 already has these values; nothing was written.</source>
        <translation>%1 in %2 hat diese Werte schon; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Added %1 to %2.</source>
        <translation>%1 wurde zu %2 hinzugefügt.</translation>
    </message>
    <message>
        <source>Updated the entry %1 in %2.</source>
        <translation>Der Eintrag %1 in %2 wurde aktualisiert.</translation>
    </message>
    <message>
        <source>Updated %3 entries named %1 in %2.</source>
        <translation>%3 Einträge namens %1 in %2 wurden aktualisiert.</translation>
    </message>
    <message>
        <source>No entry named %1 in %2.</source>
        <translation>Kein Eintrag namens %1 in %2.</translation>
    </message>
    <message>
        <source>%1 in %2 is already disabled; nothing was written.</source>
        <translation>%1 in %2 ist schon deaktiviert; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 in %2 is already enabled; nothing was written.</source>
        <translation>%1 in %2 ist schon aktiviert; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Disabled the entry %1 in %2.</source>
        <translation>Der Eintrag %1 in %2 wurde deaktiviert.</translation>
    </message>
    <message>
        <source>Enabled the entry %1 in %2.</source>
        <translation>Der Eintrag %1 in %2 wurde aktiviert.</translation>
    </message>
    <message>
        <source>Disabled %3 entries named %1 in %2.</source>
        <translation>%3 Einträge namens %1 in %2 wurden deaktiviert.</translation>
    </message>
    <message>
        <source>Enabled %3 entries named %1 in %2.</source>
        <translation>%3 Einträge namens %1 in %2 wurden aktiviert.</translation>
    </message>
    <message>
        <source>Removed the entry %1 from %2.</source>
        <translation>Der Eintrag %1 wurde aus %2 entfernt.</translation>
    </message>
    <message>
        <source>Removed %3 entries named %1 from %2.</source>
        <translation>%3 Einträge namens %1 wurden aus %2 entfernt.</translation>
    </message>
    <message>
        <source>See &quot;%1 --help&quot; for the commands and options.</source>
        <translation>Befehle und Optionen zeigt &quot;%1 --help&quot;.</translation>
    </message>
    <message>
        <source>year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>list, add, enable, disable, remove, where, repair, history, diff or restore.</source>
        <translation>list, add, enable, disable, remove, where, repair, history, diff oder restore.</translation>
    </message>
    <message>
        <source>The command restore puts back a version of one launch file: name its simulator with --sim 2020 or --sim 2024.</source>
        <translation>Der Befehl restore stellt eine Version einer Startdatei wieder her: nennen Sie ihren Simulator mit --sim 2020 oder --sim 2024.</translation>
    </message>
    <message>
        <source>The options --sim and --file do not go together: --file names the launch file itself.</source>
        <translation>Die Optionen --sim und --file passen nicht zusammen: --file nennt die Startdatei selbst.</translation>
    </message>
    <message>
        <source>the %1 Store folder holds %2</source>
        <translation>der Store-Ordner von %1 enthält %2</translation>
    </message>
    <message>
        <source>the %1 Steam folder holds %2</source>
        <translation>der Steam-Ordner von %1 enthält %2</translation>
    </message>
    <message>
        <source>the %1 Store folder exists, without %2</source>
        <translation>der Store-Ordner von %1 ist vorhanden, ohne %2</translation>
    </message>
    <message>
        <source>the %1 Steam folder exists, without %2</source>
        <translation>der Steam-Ordner von %1 ist vorhanden, ohne %2</translation>
    </message>
    <message>
        <source>no folder of the %1 simulator exists, and Local AppData is set: the %1 Store folder</source>
        <translation>kein Ordner des Simulators %1 ist vorhanden, und Local AppData ist gesetzt: der Store-Ordner von %1</translation>
    </message>
    <message>
        <source>no folder of either simulator exists, and Local AppData is set: the %1 Store folder</source>
        <translation>kein Ordner der beiden Simulatoren ist vorhanden, und Local AppData ist gesetzt: der Store-Ordner von %1</translation>
    </message>
    <message>
        <source>no folder of the %1 simulator exists, and Local AppData is not set: the program&apos;s own folder, for the %1 simulator</source>
        <translation>kein Ordner des Simulators %1 ist vorhanden, und Local AppData ist nicht gesetzt: der Ordner des Programms selbst, für den Simulator %1</translation>
    </message>
    <message>
        <source>no folder of either simulator exists, and Local AppData is not set: the program&apos;s own folder, for the %1 simulator</source>
        <translation>kein Ordner der beiden Simulatoren ist vorhanden, und Local AppData ist nicht gesetzt: der Ordner des Programms selbst, für den Simulator %1</translation>
    </message>
    <message>
        <source>%1 (rule %2 of the order; --sim %3: only the %3 simulator&apos;s folders count)</source>
        <translation>%1 (Regel %2 der Reihenfolge; --sim %3: nur die Ordner des Simulators %3 zählen)</translation>
    </message>
    <message>
        <source>%1 (rule %2 of the order)</source>
        <translation>%1 (Regel %2 der Reihenfolge)</translation>
    </message>
    <message>
        <source>file not looked up</source>
        <translation>Datei nicht geprüft</translation>
    </message>
    <message>
        <source>%1 is damaged from line %2 on; nothing was changed. To repair it, keeping the damaged file as a copy: %3</source>
        <translation>%1 ist ab Zeile %2 beschädigt; es wurde nichts geändert. Zum Reparieren, wobei die beschädigte Datei als Kopie aufbewahrt wird: %3</translation>
    </message>
    <message>
        <source>%1 does not exist: there is nothing to repair; nothing was written.</source>
        <translation>%1 gibt es nicht: es gibt nichts zu reparieren; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 is empty: there is nothing to repair; nothing was written.</source>
        <translation>%1 ist leer: es gibt nichts zu reparieren; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 is not damaged; nothing was written.</source>
        <translation>%1 ist nicht beschädigt; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Nothing of it could be recovered; nothing was changed.</source>
        <translation>Nichts davon konnte wiederhergestellt werden; es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Repaired %1, which was damaged from line %2 on; add-on entries recovered: %3. The damaged file is kept as %4.</source>
        <translation>%1 wurde repariert, die Datei war ab Zeile %2 beschädigt; wiederhergestellte AddOn-Einträge: %3. Die beschädigte Datei ist als %4 aufbewahrt.</translation>
    </message>
    <message>
        <source>The command diff takes at most one version number.</source>
        <translation>Der Befehl diff nimmt höchstens eine Versionsnummer.</translation>
    </message>
    <message>
        <source>The command restore takes one version number.</source>
        <translation>Der Befehl restore nimmt eine Versionsnummer.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no version number: history numbers them from 1.</source>
        <translation>&quot;%1&quot; ist keine Versionsnummer: history zählt sie ab 1.</translation>
    </message>
    <message>
        <source>entries: %1</source>
        <translation>Einträge: %1</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source> (damaged)</source>
        <translation> (beschädigt)</translation>
    </message>
    <message>
        <source>No earlier version of %1 is kept.</source>
        <translation>Von %1 ist keine frühere Version aufbewahrt.</translation>
    </message>
    <message>
        <source>There is no version %1: no earlier version of %2 is kept.</source>
        <translation>Es gibt keine Version %1: von %2 ist keine frühere Version aufbewahrt.</translation>
    </message>
    <message>
        <source>There is no version %1 of %2: history lists 1 to %3.</source>
        <translation>Es gibt keine Version %1 von %2: history listet 1 bis %3.</translation>
    </message>
    <message>
        <source>version %1 (%2, %3)</source>
        <translation>Version %1 (%2, %3)</translation>
    </message>
    <message>
        <source>This program has not saved %1 yet; name a version that history lists.</source>
        <translation>Dieses Programm hat %1 noch nicht gespeichert; nennen Sie eine Version, die history listet.</translation>
    </message>
    <message>
        <source>%1 holds the same list as %2.</source>
        <translation>%1 enthält dieselbe Liste wie %2.</translation>
    </message>
    <message>
        <source>What differs in %1 from %2:</source>
        <translation>Was in %1 anders ist als in %2:</translation>
    </message>
    <message>
        <source>The version is damaged: it was read as far as it goes.</source>
        <translation>Die Version ist beschädigt: sie wurde gelesen, so weit es geht.</translation>
    </message>
    <message>
        <source>%1 already holds %2; nothing was written.</source>
        <translation>%1 enthält bereits %2; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Put %1 back in %2; the file it replaced is kept in the history.</source>
        <translation>%1 wurde in %2 zurückgeschrieben; die ersetzte Datei ist im Verlauf aufbewahrt.</translation>
    </message>
    <message>
        <source>That version is damaged, as it was: to write what can be read of it: %1</source>
        <translation>Diese Version ist beschädigt, wie sie es war: um zu schreiben, was davon lesbar ist: %1</translation>
    </message>
    <message>
        <source>The option --sim takes 2020, 2024 or all, not &quot;%1&quot;.</source>
        <translation>Die Option --sim erwartet 2020, 2024 oder all, nicht &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>No launch folder of the %1 simulator exists: it is not installed for this user, or it has not been started yet. Nothing was changed.</source>
        <translation>Es gibt keinen Ordner der Startdatei des Simulators %1: er ist für diesen Benutzer nicht installiert oder wurde noch nicht gestartet. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>No launch folder of either simulator exists: none is installed for this user, or it has not been started yet. Nothing was changed.</source>
        <translation>Es gibt keinen Ordner der Startdatei eines der beiden Simulatoren: keiner ist für diesen Benutzer installiert oder wurde schon gestartet. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>The registry names neither Local AppData nor AppData (Shell Folders), so there is no folder to look in.</source>
        <translation>Die Registrierung nennt weder Local AppData noch AppData (Shell Folders), es gibt also keinen Ordner, in dem gesucht werden kann.</translation>
    </message>
    <message>
        <source>Looked for %1 in:</source>
        <translation>%1 wurde gesucht in:</translation>
    </message>
    <message>
        <source>Without --sim: %1, as %2</source>
        <translation>Ohne --sim: %1, denn %2</translation>
    </message>
    <message>
        <source>Also: %1, as %2 (--sim all takes it too)</source>
        <translation>Außerdem: %1, denn %2 (--sim all nimmt sie auch)</translation>
    </message>
    <message>
        <source>The simulator whose launch file to edit: 2020, 2024, or all for every launch folder that exists. Without it the first launch file found decides, as in the window.</source>
        <translation>Der Simulator, dessen Startdatei bearbeitet wird: 2020, 2024 oder all für jeden vorhandenen Ordner einer Startdatei. Ohne diese Option entscheidet die erste gefundene Startdatei, wie im Fenster.</translation>
    </message>
    <message>
        <source>Print the result as JSON: the entries, or what was done.</source>
        <translation>Das Ergebnis als JSON ausgeben: die Einträge oder was getan wurde.</translation>
    </message>
    <message>
        <source>add: the entry&apos;s CommandLine (exe.xml only); --args &quot;&quot; clears it. Without it an entry that is there keeps its own.</source>
        <translation>add: die CommandLine des Eintrags (nur exe.xml); --args &quot;&quot; leert sie. Ohne diese Option behält ein vorhandener Eintrag seine eigene.</translation>
    </message>
    <message>
        <source>add: the entry is enabled. Without --enabled or --disabled a new entry is enabled and one that is there keeps its state.</source>
        <translation>add: der Eintrag ist aktiviert. Ohne --enabled oder --disabled ist ein neuer Eintrag aktiviert, und ein vorhandener behält seinen Zustand.</translation>
    </message>
    <message>
        <source>add: the entry is disabled.</source>
        <translation>add: der Eintrag ist deaktiviert.</translation>
    </message>
    <message>
        <source>add: an entry whose Path names the same file is the same entry: it is updated and takes the new Name.</source>
        <translation>add: ein Eintrag, dessen Path dieselbe Datei nennt, ist derselbe Eintrag: er wird aktualisiert und erhält den neuen Namen.</translation>
    </message>
    <message>
        <source>it is not valid UTF-8</source>
        <translation>er ist kein gültiges UTF-8</translation>
    </message>
    <message>
        <source>The path given to --file cannot name a file: %1.</source>
        <translation>Der mit --file angegebene Pfad kann keine Datei bezeichnen: %1.</translation>
    </message>
    <message>
        <source>The options --enabled and --disabled do not go together.</source>
        <translation>Die Optionen --enabled und --disabled passen nicht zusammen.</translation>
    </message>
    <message>
        <source>%1 holds a character that a launch file cannot hold (a control character, say).</source>
        <translation>%1 enthält ein Zeichen, das eine Startdatei nicht aufnehmen kann (etwa ein Steuerzeichen).</translation>
    </message>
    <message>
        <source>Warning: the entry %1 in %2 starts the same file (%3): the simulator will start the program twice. --match-path makes add update that entry instead.</source>
        <translation>Warnung: der Eintrag %1 in %2 startet dieselbe Datei (%3): der Simulator wird das Programm zweimal starten. Mit --match-path aktualisiert add stattdessen jenen Eintrag.</translation>
    </message>
    <message>
        <source>Lists and changes the add-on entries of the simulator&apos;s launch file (exe.xml, or dll.xml with -d) without a window.

Commands:
  list                 every entry: number, Name, enabled or disabled, Path, and whether the file is there
  add --name NAME --path PATH [--args TEXT] [--enabled|--disabled] [--new-console] [--manual-load] [--match-path]
                       adds an entry, or updates the entries of that Name
  enable NAME          enables the entries of that Name
  disable NAME         disables the entries of that Name
  remove NAME          removes the entries of that Name
  where                the launch file that would be edited, and why
  repair               writes what can be read of a damaged launch file, keeping the damaged file as a copy
  history              the kept earlier versions of the launch file, newest first, numbered from 1
  diff [N]             what differs between version N and the launch file; without N, the version this program last saved
  restore N            writes version N back as it was, keeping the present file in the history

Exit codes:
  0  done, also when there was nothing to change
  1  the command line is wrong
  2  the launch file is damaged, cannot be read, or holds no launch list
  3  the launch file could not be written or locked
  4  no entry with that Name
  5  no launch folder of the simulator asked for exists; nothing was written
  6  no version of that number</source>
        <translation>Zeigt und ändert die Add-on-Einträge der Startdatei des Simulators (exe.xml, oder dll.xml mit -d) ohne Fenster.

Befehle:
  list                 jeder Eintrag: Nummer, Name, aktiviert oder deaktiviert, Path und ob die Datei vorhanden ist
  add --name NAME --path PFAD [--args TEXT] [--enabled|--disabled] [--new-console] [--manual-load] [--match-path]
                       fügt einen Eintrag hinzu oder aktualisiert die Einträge dieses Namens
  enable NAME          aktiviert die Einträge dieses Namens
  disable NAME         deaktiviert die Einträge dieses Namens
  remove NAME          entfernt die Einträge dieses Namens
  where                die Startdatei, die bearbeitet würde, und warum
  repair               schreibt, was von einer beschädigten Startdatei lesbar ist, und bewahrt die beschädigte Datei als Kopie auf
  history              die aufbewahrten früheren Versionen der Startdatei, die neueste zuerst, ab 1 gezählt
  diff [N]             was sich zwischen Version N und der Startdatei unterscheidet; ohne N die Version, die dieses Programm zuletzt gespeichert hat
  restore N            schreibt Version N zurück, wie sie war, und bewahrt die jetzige Datei im Verlauf auf

Exit-Codes:
  0  erledigt, auch wenn nichts zu ändern war
  1  der Aufruf ist fehlerhaft
  2  die Startdatei ist beschädigt, nicht lesbar oder enthält keine Startliste
  3  die Startdatei konnte nicht geschrieben oder gesperrt werden
  4  kein Eintrag dieses Namens
  5  es gibt keinen Ordner einer Startdatei des gewünschten Simulators; es wurde nichts geschrieben
  6  keine Version dieser Nummer</translation>
    </message>
    <message>
        <source>%1 holds SimConnect settings and no add-on entries, as a SimConnect.xml saved under this name would; it is no launch list, and nothing was changed.</source>
        <translation>%1 enthält SimConnect-Einstellungen und keine AddOn-Einträge, wie eine unter diesem Namen gespeicherte SimConnect.xml; es ist keine Startliste, und es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>also listed above: started twice</source>
        <translation>schon weiter oben eingetragen: wird zweimal gestartet</translation>
    </message>
    <message>
        <source>The whole list of %1 is disabled (its document&apos;s Disabled is True): the simulator starts none of its entries.</source>
        <translation>Die ganze Liste von %1 ist deaktiviert (Disabled des Dokuments ist True): der Simulator startet keinen ihrer Einträge.</translation>
    </message>
    <message>
        <source>&lt;the path on the next line&gt;</source>
        <translation>&lt;der Pfad in der nächsten Zeile&gt;</translation>
    </message>
</context>
<context>
    <name>startup</name>
    <message>
        <source>Save tree items to %1 file?</source>
        <translation>Struktur in Datei %1 speichern?</translation>
    </message>
    <message>
        <source>File is empty or incorrect!</source>
        <translation>Die Datei ist leer oder fehlerhaft!</translation>
    </message>
    <message>
        <source>File %1 not found or empty, new structure is created!</source>
        <translation>Datei %1 wurde nicht gefunden oder ist leer, neue Struktur wurde erzeugt!</translation>
    </message>
    <message numerus="yes">
        <source>%n add-on entries were recovered. The file is damaged from line %1 on; it will be kept as a copy when you save the repaired list.</source>
        <translation>
            <numerusform>%n AddOn-Eintrag wurde wiederhergestellt. Die Datei ist ab Zeile %1 beschädigt; sie wird als Kopie aufbewahrt, wenn Sie die reparierte Liste speichern.</numerusform>
            <numerusform>%n AddOn-Einträge wurden wiederhergestellt. Die Datei ist ab Zeile %1 beschädigt; sie wird als Kopie aufbewahrt, wenn Sie die reparierte Liste speichern.</numerusform>
        </translation>
    </message>
</context>
</TS>
