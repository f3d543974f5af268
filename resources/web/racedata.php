<?php
// Answers the live race-data page from racedata.xml in this folder, which the timing program
// rewrites every second: q=SESSION (nothing), q=FLAG (the session's flag), q=ENTRIES (the
// number of racers), else a table of the racers from curPos while fewer than maxPerPage rows
// are written (0: all) and the index stays below endPos. "BAD" when the file cannot be read.

header('Cache-Control: no-cache, must-revalidate');
header('Expires: Sat, 26 Jul 1997 05:00:00 GMT');
header('Content-Type: text/html; charset=utf-8');

$text = @file_get_contents(__DIR__ . '/racedata.xml');
$doc = new DOMDocument();
if ($text === false || trim($text) === '' || !@$doc->loadXML($text)) {
    echo 'BAD';
    exit;
}

// The k-th element (from 0) of an element written one element per line: the text between the
// elements counts as a child too.
function child($element, $k)
{
    $node = $element->childNodes->item(2 * $k + 1);
    return $node === null ? '' : $node->textContent;
}

function html($text)
{
    return htmlspecialchars($text, ENT_QUOTES, 'UTF-8');
}

$session = $doc->getElementsByTagName('SESSION')->item(0);
$cars = $doc->getElementsByTagName('CAR');
$query = isset($_GET['q']) ? $_GET['q'] : '';

if ($query === 'SESSION')
    exit;
if ($query === 'FLAG') {
    echo $session === null ? '' : html(child($session, 2));
    exit;
}
if ($query === 'ENTRIES') {
    echo $cars->length;
    exit;
}

$curPos = isset($_GET['curPos']) ? max(0, intval($_GET['curPos'])) : 0;
$endPos = isset($_GET['endPos']) ? intval($_GET['endPos']) : $cars->length;
$maxPerPage = isset($_GET['maxPerPage']) ? intval($_GET['maxPerPage']) : 0;
$race = $session !== null && child($session, 1) === 'RACE';

if ($race) {
    $headings = array('Position', 'No.', 'Name', 'Laps', 'Gap', 'Last Laptime', 'Best Laptime', 'Misc');
    $fields = array(0, 2, 1, 3, 4, 5, 6, 7);
} else {
    $headings = array('Position', 'Racer No.', 'Name', 'Laps', 'Last Laptime', 'Best Laptime', 'Misc');
    $fields = array(0, 2, 1, 3, 5, 6, 7);
}

echo '<table border="1" cellpadding="2" cellspacing="0">';
echo '<tr><td colspan="' . count($headings) . '" bgcolor="orange"><b>CLASS: '
    . html($session === null ? '' : child($session, 0)) . '</b></td></tr>';
echo '<tr bgcolor="#FFFFCC">';
foreach ($headings as $heading)
    echo '<th>' . $heading . '</th>';
echo '</tr>';
$written = 0;
for ($i = $curPos; $i < $cars->length && $i < $endPos; $i++) {
    if ($maxPerPage != 0 && $written >= $maxPerPage)
        break;
    $car = $cars->item($i);
    echo '<tr bgcolor="' . ($written % 2 == 0 ? '#FFFFFF' : '#f0f0f0') . '">';
    foreach ($fields as $k)
        echo '<td>' . html(child($car, $k)) . '</td>';
    echo '</tr>';
    $written++;
}
echo '</table>';
