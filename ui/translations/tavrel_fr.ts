<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>tavrel::core</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>impossible d&apos;écrire %1 : %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>impossible de lire %1 : %2</translation>
    </message>
    <message>
        <source>cannot flush the folder %1: %2</source>
        <translation>impossible d&apos;inscrire sur le disque le dossier %1 : %2</translation>
    </message>
    <message>
        <source>cannot read the folder %1: %2</source>
        <translation>impossible de lire le dossier %1 : %2</translation>
    </message>
    <message>
        <source>cannot create the folder %1: %2</source>
        <translation>impossible de créer le dossier %1 : %2</translation>
    </message>
    <message>
        <source>cannot keep the date and permissions of %1: %2</source>
        <translation>impossible de garder la date et les droits de %1 : %2</translation>
    </message>
    <message>
        <source>cannot flush %1: %2</source>
        <translation>impossible d&apos;inscrire sur le disque %1 : %2</translation>
    </message>
    <message>
        <source>cannot delete %1: %2</source>
        <translation>impossible de supprimer %1 : %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>another Tavrel is working on the site folder %1; nothing was changed. Try again when it has finished</source>
        <translation>un autre Tavrel travaille sur le dossier du site %1 ; rien n&apos;a été modifié. Réessayez quand il aura fini</translation>
    </message>
    <message>
        <source>cannot create the folder %1: a file of that name is in the way</source>
        <translation>impossible de créer le dossier %1 : un fichier de ce nom est à sa place</translation>
    </message>
    <message>
        <source>cannot lock the site folder with %1: %2</source>
        <translation>impossible de réserver le dossier du site avec %1 : %2</translation>
    </message>
    <message>
        <source>I don&apos;t know how to put a DIB on the clipboard! Copy as bitmap instead!!!</source>
        <translation>Je ne sais pas mettre un DIB dans le presse-papiers ! Copiez-le plutôt en bitmap !!!</translation>
    </message>
    <message>
        <source>Failed to save to JPG %1: %2</source>
        <translation>Échec de l&apos;enregistrement en JPG de %1 : %2</translation>
    </message>
    <message>
        <source>Failed to save to %1 %2 (%3)</source>
        <translation>Échec de l&apos;enregistrement en %1 de %2 (%3)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Failed to initialise the IJL library: %1</source>
        <translation>Échec de l&apos;initialisation de la bibliothèque IJL : %1</translation>
    </message>
    <message>
        <source>Failed to read JPG %1</source>
        <translation>Échec de la lecture du JPG %1</translation>
    </message>
    <message>
        <source>Cannot create DIB for %1: its header claims %2 x %3 pixels</source>
        <translation>Impossible de créer le DIB de %1 : son en-tête annonce %2 x %3 pixels</translation>
    </message>
    <message>
        <source>Cannot create DIB for %1: %2 x %3 pixels need more than the %4 MiB that one picture may take</source>
        <translation>Impossible de créer le DIB de %1 : %2 x %3 pixels demandent plus que les %4 Mio permis pour une image</translation>
    </message>
    <message>
        <source>Cannot create DIB for %1: there is not enough memory for %2 x %3 pixels</source>
        <translation>Impossible de créer le DIB de %1 : la mémoire ne suffit pas pour %2 x %3 pixels</translation>
    </message>
    <message>
        <source>Cannot read Image Data from file.</source>
        <translation>Impossible de lire les données de l&apos;image dans le fichier.</translation>
    </message>
    <message>
        <source>cannot replace %1: %2</source>
        <translation>impossible de remplacer %1 : %2</translation>
    </message>
    <message>
        <source>the mosaic plan has an empty tile</source>
        <translation>le plan de la mosaïque a une tuile vide</translation>
    </message>
    <message>
        <source>the mosaic plan does not fit the picture: %1</source>
        <translation>le plan de la mosaïque ne correspond pas à l&apos;image : %1</translation>
    </message>
    <message>
        <source>Repairing the site folder %1 failed: %2</source>
        <translation>La réparation du dossier du site %1 a échoué : %2</translation>
    </message>
    <message>
        <source>Locking failed: %1</source>
        <translation>Le verrouillage a échoué : %1</translation>
    </message>
    <message>
        <source>Unlocking failed: %1</source>
        <translation>Le déverrouillage a échoué : %1</translation>
    </message>
    <message>
        <source>Locking %1 failed: %2</source>
        <translation>Le verrouillage de %1 a échoué : %2</translation>
    </message>
    <message>
        <source>Unlocking %1 failed: %2</source>
        <translation>Le déverrouillage de %1 a échoué : %2</translation>
    </message>
    <message>
        <source>the tile folder %1 is a link: Tavrel never writes or removes tiles through a link; put a folder of its own in its place</source>
        <translation>le dossier des tuiles %1 est un lien : Tavrel n&apos;écrit ni ne supprime jamais de tuiles à travers un lien ; mettez à sa place un vrai dossier</translation>
    </message>
    <message>
        <source>the tile folder %1 is a link to %2: Tavrel never writes or removes tiles through a link; put a folder of its own in its place</source>
        <translation>le dossier des tuiles %1 est un lien vers %2 : Tavrel n&apos;écrit ni ne supprime jamais de tuiles à travers un lien ; mettez à sa place un vrai dossier</translation>
    </message>
    <message>
        <source>%1 is a file, not a tile folder: Tavrel never writes tiles in its place; rename or move it</source>
        <translation>%1 est un fichier, pas un dossier de tuiles : Tavrel n&apos;écrit jamais de tuiles à sa place ; renommez-le ou déplacez-le</translation>
    </message>
    <message>
        <source>the tile folder %1 has no free tile name left; unlock some pictures of this folder first</source>
        <translation>le dossier des tuiles %1 n&apos;a plus de nom de tuile libre ; déverrouillez d&apos;abord quelques images de ce dossier</translation>
    </message>
    <message>
        <source>%1 is locked, stored whole in one tile</source>
        <translation>%1 est verrouillée, stockée entière dans une seule tuile</translation>
    </message>
    <message>
        <source>Can&apos;t backup file because backup directory has been damaged</source>
        <translation>Impossible de sauvegarder le fichier, car le dossier de sauvegarde a été endommagé</translation>
    </message>
    <message>
        <source>it is missing</source>
        <translation>il manque</translation>
    </message>
    <message>
        <source>The page script %1 is damaged: %2. %3 is locked again; its old tiles were left in %4.</source>
        <translation>Le script de page %1 est endommagé : %2. %3 est verrouillée à nouveau ; ses anciennes tuiles sont restées dans %4.</translation>
    </message>
    <message>
        <source>%1 was locked again</source>
        <translation>%1 a été verrouillée à nouveau</translation>
    </message>
    <message>
        <source>there is not enough memory for it</source>
        <translation>la mémoire ne suffit pas</translation>
    </message>
    <message>
        <source>%1, but the transaction record of the work could not be finished (%2); the next command on this folder finishes it.</source>
        <translation>%1, mais le journal de transaction du travail n&apos;a pas pu être clos (%2) ; la prochaine commande sur ce dossier le terminera.</translation>
    </message>
    <message>
        <source>%1 holds the picture&apos;s bytes, but not its date and permissions: %2</source>
        <translation>%1 contient les octets de l&apos;image, mais pas sa date ni ses droits : %2</translation>
    </message>
    <message>
        <source>%1 already protects a picture of this name; unlock it before locking %2 again</source>
        <translation>%1 protège déjà une image de ce nom ; déverrouillez-la avant de verrouiller %2 à nouveau</translation>
    </message>
    <message>
        <source>%1 is already in the folder and would be replaced by the page script; rename it, then lock %2 again</source>
        <translation>%1 est déjà dans le dossier et serait remplacé par le script de page ; renommez-le, puis verrouillez %2 à nouveau</translation>
    </message>
    <message>
        <source>The backup of %1</source>
        <translation>La sauvegarde de %1</translation>
    </message>
    <message>
        <source>The picture was locked</source>
        <translation>L&apos;image a été verrouillée</translation>
    </message>
    <message>
        <source>The pictures were locked</source>
        <translation>Les images ont été verrouillées</translation>
    </message>
    <message>
        <source>%1 is stored whole, not cut into a mosaic: %2</source>
        <translation>%1 est stockée entière, sans être découpée en mosaïque : %2</translation>
    </message>
    <message>
        <source>%1: its colour profile of %2 bytes is too large to go with every tile; the tiles show it in sRGB</source>
        <translation>%1 : son profil de couleurs de %2 octets est trop grand pour accompagner chaque tuile ; les tuiles l&apos;affichent en sRGB</translation>
    </message>
    <message>
        <source>it is no %1 picture that can be read</source>
        <translation>ce n&apos;est pas une image %1 lisible</translation>
    </message>
    <message>
        <source>its scramble key KEY1 is missing</source>
        <translation>sa clé de brouillage KEY1 manque</translation>
    </message>
    <message>
        <source>its scramble key KEY1 is not all digits</source>
        <translation>sa clé de brouillage KEY1 n&apos;est pas faite que de chiffres</translation>
    </message>
    <message>
        <source>its scramble key KEY1 is longer than %1 digits</source>
        <translation>sa clé de brouillage KEY1 dépasse %1 chiffres</translation>
    </message>
    <message>
        <source>its scrambled tile key KEY2 is missing</source>
        <translation>sa clé de tuiles brouillée KEY2 manque</translation>
    </message>
    <message>
        <source>its scrambled tile key KEY2 is not 64 digits</source>
        <translation>sa clé de tuiles brouillée KEY2 n&apos;a pas 64 chiffres</translation>
    </message>
    <message>
        <source>its tile layout KEY4 x KEY5 is missing</source>
        <translation>sa disposition des tuiles KEY4 x KEY5 manque</translation>
    </message>
    <message>
        <source>its tile extension is missing</source>
        <translation>l&apos;extension de ses tuiles manque</translation>
    </message>
    <message>
        <source>The interrupted lock of %1 was finished.</source>
        <translation>Le verrouillage interrompu de %1 a été terminé.</translation>
    </message>
    <message>
        <source>The interrupted lock of %1 was finished; a different file %1 beside its page was left as it is.</source>
        <translation>Le verrouillage interrompu de %1 a été terminé ; un autre fichier %1, à côté de sa page, a été laissé tel quel.</translation>
    </message>
    <message>
        <source>The restored %1</source>
        <translation>L&apos;image %1 restaurée</translation>
    </message>
    <message>
        <source>The interrupted lock of %1 was undone; the picture is whole in the site folder.</source>
        <translation>Le verrouillage interrompu de %1 a été annulé ; l&apos;image est entière dans le dossier du site.</translation>
    </message>
    <message>
        <source>The interrupted new lock of %1 was finished.</source>
        <translation>Le nouveau verrouillage interrompu de %1 a été terminé.</translation>
    </message>
    <message>
        <source>The interrupted new lock of %1 was undone; its earlier lock stays.</source>
        <translation>Le nouveau verrouillage interrompu de %1 a été annulé ; son verrouillage précédent reste.</translation>
    </message>
    <message>
        <source>The interrupted unlock of %1 cannot be settled: its backup %2 is gone. Its files were left as they are.</source>
        <translation>Le déverrouillage interrompu de %1 ne peut pas être réglé : sa sauvegarde %2 a disparu. Ses fichiers ont été laissés tels quels.</translation>
    </message>
    <message>
        <source>The interrupted unlock of %1 was undone; the picture stays locked.</source>
        <translation>Le déverrouillage interrompu de %1 a été annulé ; l&apos;image reste verrouillée.</translation>
    </message>
    <message>
        <source>The interrupted unlock of %1 was finished; the picture is whole in the site folder.</source>
        <translation>Le déverrouillage interrompu de %1 a été terminé ; l&apos;image est entière dans le dossier du site.</translation>
    </message>
    <message>
        <source>The interrupted unlock of %1 was finished; a different file %1 stands in the site folder, and the picture&apos;s copy stays in %2.</source>
        <translation>Le déverrouillage interrompu de %1 a été terminé ; un autre fichier %1 se trouve dans le dossier du site, et la copie de l&apos;image reste dans %2.</translation>
    </message>
    <message>
        <source>The page script %1 has no page and no picture or backup to go with it; it was left.</source>
        <translation>Le script de page %1 n&apos;a ni page, ni image, ni sauvegarde qui l&apos;accompagne ; il a été laissé.</translation>
    </message>
    <message>
        <source>The unfinished lock of %1 was finished.</source>
        <translation>Le verrouillage inachevé de %1 a été terminé.</translation>
    </message>
    <message>
        <source>The unfinished lock of %1 was undone; the picture is whole in the site folder.</source>
        <translation>Le verrouillage inachevé de %1 a été annulé ; l&apos;image est entière dans le dossier du site.</translation>
    </message>
    <message>
        <source>The unfinished unlock of %1 was undone; the picture is whole in the site folder.</source>
        <translation>Le déverrouillage inachevé de %1 a été annulé ; l&apos;image est entière dans le dossier du site.</translation>
    </message>
    <message>
        <source>Repairing the site folder %1 was put off: %2</source>
        <translation>La réparation du dossier du site %1 a été remise à plus tard : %2</translation>
    </message>
    <message>
        <source>The transaction record %1 cannot be read; it was left for you to look at.</source>
        <translation>Le journal de transaction %1 ne peut pas être lu ; il a été laissé pour que vous l&apos;examiniez.</translation>
    </message>
    <message>
        <source>a different file named %1 is already in the folder; move it away, then unlock again</source>
        <translation>un autre fichier nommé %1 est déjà dans le dossier ; déplacez-le, puis déverrouillez à nouveau</translation>
    </message>
    <message>
        <source>%1 is not the page script of %2 but a folder or another kind of file; it was left as it is. %2 was restored; its tiles were left in %3.</source>
        <translation>%1 n&apos;est pas le script de page de %2 mais un dossier ou un autre genre de fichier ; il a été laissé tel quel. %2 a été restaurée ; ses tuiles sont restées dans %3.</translation>
    </message>
    <message>
        <source>The page script %1 is damaged: %2. %3 was restored; its tiles were left in %4.</source>
        <translation>Le script de page %1 est endommagé : %2. %3 a été restaurée ; ses tuiles sont restées dans %4.</translation>
    </message>
    <message>
        <source>The picture was unlocked</source>
        <translation>L&apos;image a été déverrouillée</translation>
    </message>
    <message>
        <source>The pictures were unlocked</source>
        <translation>Les images ont été déverrouillées</translation>
    </message>
    <message>
        <source>%1:%2: the page nests too deeply to be read whole; its links from here on are not audited</source>
        <translation>%1:%2 : la page s&apos;imbrique trop profondément pour être lue en entier ; ses liens à partir d&apos;ici ne sont pas vérifiés</translation>
    </message>
    <message>
        <source>%1:%2: %3 reaches into %4, whose files change with every lock; link a protected page instead</source>
        <translation>%1:%2 : %3 pointe dans %4, dont les fichiers changent à chaque verrouillage ; liez plutôt une page protégée</translation>
    </message>
    <message>
        <source>%1:%2: %3 is locked; link its protected page %3.htm instead</source>
        <translation>%1:%2 : %3 est verrouillée ; liez plutôt sa page protégée %3.htm</translation>
    </message>
    <message>
        <source>%1 is still embedded in that page, whose picture is now broken; undo the embedding in its folder (tavrel-cli embed --undo, or Tools &gt; Embed in pages) to give the page back as it was</source>
        <translation>%1 : cette image reste mise en place dans la page, où elle est désormais cassée ; annulez la mise en place dans son dossier (tavrel-cli embed --undo, ou Outils &gt; Mettre en place dans les pages) pour rendre la page telle qu&apos;elle était</translation>
    </message>
    <message>
        <source>%1 is not a placeholder of Tavrel&apos;s, yet the embedded pages name it as the placeholder of %2; rename it and embed again</source>
        <translation>%1 n&apos;est pas un espace réservé de Tavrel, mais les pages intégrées le désignent comme espace réservé de %2 ; renommez-le et intégrez à nouveau</translation>
    </message>
    <message>
        <source>%1: the backup record cannot be read in full; backups without a line in it are unchecked</source>
        <translation>%1 : le registre des sauvegardes ne peut pas être lu en entier ; les sauvegardes sans ligne dans ce registre ne sont pas vérifiées</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>c&apos;est un dossier, pas un fichier</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>%1: the page script cannot be read back: %2</source>
        <translation>%1 : le script de page ne peut pas être relu : %2</translation>
    </message>
    <message>
        <source>%1: its tile %2 is missing</source>
        <translation>%1 : sa tuile %2 manque</translation>
    </message>
    <message>
        <source>%1: protected page without its page script %2</source>
        <translation>%1 : page protégée sans son script de page %2</translation>
    </message>
    <message>
        <source>%1: the picture stands beside its protected page %2</source>
        <translation>%1 : l&apos;image se trouve à côté de sa page protégée %2</translation>
    </message>
    <message>
        <source>%1: its backup %2 is missing</source>
        <translation>%1 : sa sauvegarde %2 manque</translation>
    </message>
    <message>
        <source>%1: its backup %2 is no longer the bytes that were locked</source>
        <translation>%1 : sa sauvegarde %2 n&apos;a plus les octets qui ont été verrouillés</translation>
    </message>
    <message>
        <source>%1: its backup is unchecked: it was locked before backups were recorded</source>
        <translation>%1 : sa sauvegarde n&apos;est pas vérifiée : elle a été verrouillée avant que les sauvegardes soient enregistrées</translation>
    </message>
    <message>
        <source>%1: page script without its protected page %2</source>
        <translation>%1 : script de page sans sa page protégée %2</translation>
    </message>
    <message>
        <source>%1: the guard page of the tile folder is missing</source>
        <translation>%1 : la page de garde du dossier des tuiles manque</translation>
    </message>
    <message>
        <source>%1: orphan tile: no page script of the folder names it</source>
        <translation>%1 : tuile orpheline : aucun script de page du dossier ne la nomme</translation>
    </message>
    <message>
        <source>%1: temporary file left behind</source>
        <translation>%1 : fichier temporaire laissé derrière</translation>
    </message>
    <message>
        <source>%1: unfinished transaction record that cannot be read</source>
        <translation>%1 : journal de transaction inachevé qui ne peut pas être lu</translation>
    </message>
    <message>
        <source>lock of %1</source>
        <translation>verrouillage de %1</translation>
    </message>
    <message>
        <source>unlock of %1</source>
        <translation>déverrouillage de %1</translation>
    </message>
    <message>
        <source>relock of %1</source>
        <translation>nouveau verrouillage de %1</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1: unfinished transaction record: %2</source>
        <translation>%1 : journal de transaction inachevé : %2</translation>
    </message>
    <message>
        <source>cannot check %1: %2</source>
        <translation>impossible de vérifier %1 : %2</translation>
    </message>
    <message>
        <source>The pictures were locked again</source>
        <translation>Les images ont été verrouillées à nouveau</translation>
    </message>
    <message>
        <source>%1 is locked again, but its protected page could not be rewritten for the new page script: %2</source>
        <translation>%1 est verrouillée à nouveau, mais sa page protégée n&apos;a pas pu être réécrite pour le nouveau script de page : %2</translation>
    </message>
    <message>
        <source>its page script is the classic one, which embed cannot put in place: choose the responsive page (tavrel-cli options --page responsive), lock it again, then embed again</source>
        <translation>son script de page est le classique, que l&apos;intégration ne peut pas mettre en place : choisissez la page adaptative (tavrel-cli options --page responsive), verrouillez-la à nouveau, puis intégrez à nouveau</translation>
    </message>
    <message>
        <source>a style sheet cannot show a protected picture: show it with an img in a page (embed then protects it) or leave it unlocked</source>
        <translation>une feuille de style ne peut pas afficher une image protégée : affichez-la avec un img dans une page (l&apos;intégration la protège alors) ou laissez-la déverrouillée</translation>
    </message>
    <message>
        <source>a script names it, which embed cannot follow: let the script open %1.htm or leave it unlocked</source>
        <translation>un script la nomme, ce que l&apos;intégration ne peut pas suivre : faites ouvrir %1.htm par le script ou laissez-la déverrouillée</translation>
    </message>
    <message>
        <source>embed edits .htm and .html pages only: show it here with &lt;script src=&quot;%1.JS&quot;&gt;&lt;/script&gt; and link %1.htm</source>
        <translation>l&apos;intégration ne modifie que les pages .htm et .html : affichez-la ici avec &lt;script src=&quot;%1.JS&quot;&gt;&lt;/script&gt; et liez %1.htm</translation>
    </message>
    <message>
        <source>embed cannot change it here (a style url(), a script, or an attribute other than img src and srcset, source srcset and a href): show it with an img, or link %1.htm</source>
        <translation>l&apos;intégration ne peut pas la changer ici (une url() de style, un script, ou un attribut autre que img src et srcset, source srcset et a href) : affichez-la avec un img, ou liez %1.htm</translation>
    </message>
    <message>
        <source>%1:%2: %3 is locked; %4</source>
        <translation>%1:%2 : %3 est verrouillée ; %4</translation>
    </message>
    <message>
        <source>%1:%2: %3: %4</source>
        <translation>%1:%2 : %3 : %4</translation>
    </message>
    <message>
        <source>its page script is the classic one now, which cannot paint the embedded img: choose the responsive page, lock it again, or undo the embedding</source>
        <translation>son script de page est maintenant le classique, qui ne peut pas peindre l&apos;img intégrée : choisissez la page adaptative, verrouillez-la à nouveau, ou annulez l&apos;intégration</translation>
    </message>
    <message>
        <source>it is embedded here, but no longer locked: undo the embedding (tavrel-cli embed --undo) to give the page back</source>
        <translation>elle est intégrée ici, mais n&apos;est plus verrouillée : annulez l&apos;intégration (tavrel-cli embed --undo) pour rendre la page</translation>
    </message>
</context>
<context>
    <name>tavrel::frmOptions</name>
    <message>
        <source>Tavrel Options</source>
        <translation>Options de Tavrel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>General options</source>
        <translation>Options générales</translation>
    </message>
    <message>
        <source>JPEG Quality</source>
        <translation>Qualité JPEG</translation>
    </message>
    <message>
        <source>Length of the key of encoding</source>
        <translation>Longueur de la clé de codage</translation>
    </message>
    <message>
        <source>1000 (disadvised)</source>
        <translation>1000 (déconseillé)</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaïque</translation>
    </message>
    <message>
        <source>Activate.</source>
        <translation>Activer.</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>Reinforced (disadvised)</source>
        <translation>Renforcée (déconseillé)</translation>
    </message>
    <message>
        <source>Saving the options failed: %1</source>
        <translation>L’enregistrement des options a échoué : %1</translation>
    </message>
    <message>
        <source>The JPEG quality &quot;%1&quot; was not accepted: give a number above 10 and at most 100. The quality stays %2.</source>
        <translation>La qualité JPEG « %1 » n’a pas été acceptée : donnez un nombre supérieur à 10 et au plus égal à 100. La qualité reste %2.</translation>
    </message>
    <message>
        <source>Remove private metadata</source>
        <translation>Retirer les métadonnées privées</translation>
    </message>
    <message>
        <source>Pictures stored whole are published without their location, camera serial number, comments and other EXIF, XMP and IPTC data; orientation and colour profile stay.</source>
        <translation>Les images rangées entières sont publiées sans leur position, le numéro de série de l’appareil, les commentaires et les autres données EXIF, XMP et IPTC ; l’orientation et le profil de couleur restent.</translation>
    </message>
    <message>
        <source>Responsive pictures</source>
        <translation>Images adaptables</translation>
    </message>
    <message>
        <source>Pictures locked from now on scale with the page like an ordinary picture (keeping its width, height and style, and a srcset&apos;s choice once shown in place by tavrel-cli embed); otherwise they are rebuilt as a table of tiles at their natural size.</source>
        <translation>Les images verrouillées désormais suivent la page comme une image ordinaire (avec sa largeur, sa hauteur et son style, et le choix d’un srcset une fois mises en place par tavrel-cli embed) ; sinon elles sont recomposées en tableau de tuiles à leur taille naturelle.</translation>
    </message>
</context>
<context>
    <name>tavrel::ui::EmbedPages</name>
    <message>
        <source>Embed in pages</source>
        <translation>Mettre en place dans les pages</translation>
    </message>
    <message>
        <source>Show the locked pictures in place in the pages</source>
        <translation>Montrer les images verrouillées à leur place dans les pages</translation>
    </message>
    <message>
        <source>Give the pages back as they were</source>
        <translation>Rendre les pages telles qu’elles étaient</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Nothing to change.</source>
        <translation>Rien à changer.</translation>
    </message>
    <message>
        <source>Embed</source>
        <translation>Mettre en place</translation>
    </message>
    <message>
        <source>Undo embedding</source>
        <translation>Annuler la mise en place</translation>
    </message>
    <message>
        <source>Undone: %1</source>
        <translation>Rendue : %1</translation>
    </message>
    <message>
        <source>Embedded: %1</source>
        <translation>Mise en place : %1</translation>
    </message>
    <message numerus="yes">
        <source>Apply gives back %n page(s) as they were:</source>
        <translation>
            <numerusform>Appliquer rend %n page telle qu’elle était :</numerusform>
            <numerusform>Appliquer rend %n pages telles qu’elles étaient :</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Apply changes %n page(s) as shown; what it cannot change is listed after the changes:</source>
        <translation>
            <numerusform>Appliquer change %n page comme montré ; ce qui ne peut être changé suit les changements :</numerusform>
            <numerusform>Appliquer change %n pages comme montré ; ce qui ne peut être changé suit les changements :</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavrel::ui::SiteCheck</name>
    <message>
        <source>Check site</source>
        <translation>Vérifier le site</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Réparer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>Réparé : %1</translation>
    </message>
    <message>
        <source>Nothing found: every locked picture&apos;s files are whole and no page links a locked picture.</source>
        <translation>Rien à signaler : les fichiers de chaque image verrouillée sont complets et aucune page ne pointe vers une image verrouillée.</translation>
    </message>
    <message>
        <source>%1
Findings: %2. Repair can mend: %3.</source>
        <translation>%1
Constats : %2. Réparables : %3.</translation>
    </message>
    <message>
        <source>%1
Checking…</source>
        <translation>%1
Vérification en cours…</translation>
    </message>
</context>
<context>
    <name>tavrel::ui::frmMain</name>
    <message>
        <source>Options</source>
        <comment>toolbar</comment>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Lock</source>
        <comment>toolbar</comment>
        <translation>Verrouiller</translation>
    </message>
    <message>
        <source>Unlock</source>
        <comment>toolbar</comment>
        <translation>Déverrouiller</translation>
    </message>
    <message>
        <source>Help</source>
        <comment>toolbar</comment>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Tavrelguard. Version %1</source>
        <translation>Tavrelguard. Version %1</translation>
    </message>
    <message>
        <source>File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Verrouiller</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Déverrouiller</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout cocher</translation>
    </message>
    <message>
        <source>Select none</source>
        <translation>Tout décocher</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Tavrel Tavrelguard</source>
        <translation>Tavrel Tavrelguard</translation>
    </message>
    <message>
        <source>État</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigateur</translation>
    </message>
    <message>
        <source>Viewer</source>
        <translation>Visionneuse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Reading the options failed: %1</source>
        <translation>La lecture des options a échoué : %1</translation>
    </message>
    <message numerus="yes">
        <source>1 picture, %n locked</source>
        <translation>
            <numerusform>1 image, %n verrouillée</numerusform>
            <numerusform>1 image, %n verrouillées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 pictures, %n locked</source>
        <translation>
            <numerusform>%1 images, %n verrouillée</numerusform>
            <numerusform>%1 images, %n verrouillées</numerusform>
        </translation>
    </message>
    <message>
        <source>Locking %1</source>
        <translation>Verrouillage de %1</translation>
    </message>
    <message>
        <source>Unlocking %1</source>
        <translation>Déverrouillage de %1</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 pictures locked</source>
        <translation>Arrêté : %1 image(s) sur %2 verrouillée(s)</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 pictures unlocked</source>
        <translation>Arrêté : %1 image(s) sur %2 déverrouillée(s)</translation>
    </message>
    <message>
        <source>Check site</source>
        <translation>Vérifier le site</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d’outils</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Barre d’état</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Folder list</source>
        <translation>Liste des dossiers</translation>
    </message>
    <message>
        <source>Picture list</source>
        <translation>Liste des images</translation>
    </message>
    <message>
        <source>Embed in pages…</source>
        <translation>Mettre en place dans les pages…</translation>
    </message>
    <message>
        <source>Pictures are still being locked or unlocked. Stop after the picture in hand and close the window?</source>
        <translation>Des images sont encore en cours de verrouillage ou de déverrouillage. Arrêter après l’image en cours et fermer la fenêtre ?</translation>
    </message>
    <message>
        <source>Stop and close</source>
        <translation>Arrêter et fermer</translation>
    </message>
    <message>
        <source>Keep working</source>
        <translation>Continuer</translation>
    </message>
</context>
</TS>
