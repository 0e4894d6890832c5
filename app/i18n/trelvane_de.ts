<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AddonStructure</name>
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
</context>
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
</context>
<context>
    <name>LaunchFile</name>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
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
